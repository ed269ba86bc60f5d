/*
 * Redraws an icon at a requested size in one colour, and picks black or white to stand out from a
 * background. The tinting functions take only the shape from the source, through its resampled
 * alpha, and differ in the byte order they write. The plain conversion keeps the image's own size
 * and colours.
 */
#include "shell/common/icon_pixmaps.h"

#include <algorithm>
#include <cmath>

namespace norva::shell::common {

std::vector<std::uint8_t> resample_alpha(const Image& image, std::uint32_t size) {
  std::vector<std::uint8_t> out(std::size_t{size} * size, 0);
  // An empty image, or one with fewer bytes than its dimensions need, gives a fully transparent
  // result; the check also keeps the reads below inside the buffer.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() < std::size_t{image.width} * image.height * 4) {
    return out;
  }
  // Source pixels per output pixel. From 48 to 32 wide this is 1.5, so output pixel 1 covers 1.5
  // to 3: half of source pixel 1 and all of source pixel 2.
  const double sx = static_cast<double>(image.width) / size;
  const double sy = static_cast<double>(image.height) / size;
  auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return image.rgba[(std::size_t{y} * image.width + x) * 4 + 3];
  };
  for (std::uint32_t j = 0; j < size; ++j) {
    const double y0 = j * sy, y1 = (j + 1) * sy;
    for (std::uint32_t i = 0; i < size; ++i) {
      const double x0 = i * sx, x1 = (i + 1) * sx;
      double sum = 0, area = 0;
      for (auto y = static_cast<std::uint32_t>(y0); y < image.height && y < y1; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (auto x = static_cast<std::uint32_t>(x0); x < image.width && x < x1; ++x) {
          const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
          sum += alpha(x, y) * wx * wy;
          area += wx * wy;
        }
      }
      // Dividing by the area actually covered keeps the average right for parts of pixels, and the
      // test avoids a division by zero when nothing was covered.
      out[std::size_t{j} * size + i] =
          area > 0 ? static_cast<std::uint8_t>(std::lround(sum / area)) : 0;
    }
  }
  return out;
}

Image tinted(const Image& image, std::uint32_t size, Rgb colour) {
  const std::vector<std::uint8_t> alpha = resample_alpha(image, size);
  Image out{size, size, std::vector<std::uint8_t>(alpha.size() * 4)};
  for (std::size_t p = 0; p < alpha.size(); ++p) {
    out.rgba[p * 4 + 0] = colour.r;
    out.rgba[p * 4 + 1] = colour.g;
    out.rgba[p * 4 + 2] = colour.b;
    out.rgba[p * 4 + 3] = alpha[p];
  }
  return out;
}

std::vector<std::uint8_t> tinted_argb32(const Image& image, std::uint32_t size, Rgb colour) {
  const std::vector<std::uint8_t> alpha = resample_alpha(image, size);
  std::vector<std::uint8_t> out(alpha.size() * 4);
  for (std::size_t p = 0; p < alpha.size(); ++p) {
    out[p * 4 + 0] = alpha[p];
    out[p * 4 + 1] = colour.r;
    out[p * 4 + 2] = colour.g;
    out[p * 4 + 3] = colour.b;
  }
  return out;
}

std::vector<std::uint8_t> argb32(const Image& image) {
  std::vector<std::uint8_t> out(image.rgba.size());
  // Stops before an incomplete last pixel, whose bytes stay zero in the output.
  for (std::size_t p = 0; p + 3 < image.rgba.size(); p += 4) {
    out[p] = image.rgba[p + 3];
    out[p + 1] = image.rgba[p];
    out[p + 2] = image.rgba[p + 1];
    out[p + 3] = image.rgba[p + 2];
  }
  return out;
}

// The weights add up to 1, so a grey is judged by its own value: 128 gives about 0.502 and is
// light, 127 gives about 0.498 and is not.
bool is_light(Rgb colour) {
  // Relative luminance with the sRGB weights; one half splits light from dark panels well
  // enough for choosing between a black and a white icon.
  return (0.2126 * colour.r + 0.7152 * colour.g + 0.0722 * colour.b) / 255.0 > 0.5;
}

Rgb contrasting_foreground(Rgb background) {
  return is_light(background) ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

}  // namespace norva::shell::common
