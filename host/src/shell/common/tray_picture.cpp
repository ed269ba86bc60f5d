/*
 * Builds a tray image in two stages: the shape's alpha and the backdrop are each resampled to the
 * same square, then blended pixel by pixel in straight alpha. Colours are weighted by alpha in
 * both stages and divided by the resulting alpha at the end.
 */
#include "shell/common/tray_picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norva::shell::common {

Image resample_rgba(const Image& image, std::uint32_t size) {
  Image out{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0)};
  // A buffer too short for its stated dimensions counts as empty, since the loops below index by
  // them.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() < std::size_t{image.width} * image.height * 4) {
    return out;
  }
  const double sx = static_cast<double>(image.width) / size;
  const double sy = static_cast<double>(image.height) / size;
  for (std::uint32_t j = 0; j < size; ++j) {
    const double y0 = j * sy, y1 = (j + 1) * sy;
    for (std::uint32_t i = 0; i < size; ++i) {
      const double x0 = i * sx, x1 = (i + 1) * sx;
      std::array<double, 3> colour{};  // weighted by alpha
      double alpha = 0, area = 0;
      // Visits each source pixel the output pixel overlaps, weighted by the overlap. From 64 to 24
      // pixels, output column 1 spans 2.67 to 5.33: columns 3 and 4 count fully, 2 and 5 by a
      // third.
      for (auto y = static_cast<std::uint32_t>(y0); y < image.height && y < y1; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (auto x = static_cast<std::uint32_t>(x0); x < image.width && x < x1; ++x) {
          const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * wy;
          const std::uint8_t* px = &image.rgba[(std::size_t{y} * image.width + x) * 4];
          for (int c = 0; c < 3; ++c) colour[c] += px[c] * px[3] * w;
          alpha += px[3] * w;
          area += w;
        }
      }
      // Leaves the pixel clear and avoids dividing by zero.
      if (area <= 0 || alpha <= 0) continue;
      std::uint8_t* px = &out.rgba[(std::size_t{j} * size + i) * 4];
      // Colour is divided by alpha, but alpha by area: an opaque red pixel averaged equally with a
      // clear one stays full red at alpha 128.
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::lround(colour[c] / alpha));
      px[3] = static_cast<std::uint8_t>(std::lround(alpha / area));
    }
  }
  return out;
}

Image finished(const TrayPicture& picture, std::uint32_t size, Rgb foreground) {
  const std::vector<std::uint8_t> shape = resample_alpha(picture.shape, size);
  Image out = resample_rgba(picture.backdrop, size);
  const std::array<double, 3> top{static_cast<double>(foreground.r),
                                  static_cast<double>(foreground.g),
                                  static_cast<double>(foreground.b)};
  // The shape over the backdrop, both with straight alpha.
  for (std::size_t p = 0; p < shape.size(); ++p) {
    std::uint8_t* px = &out.rgba[p * 4];
    const double over = shape[p] / 255.0;
    // The backdrop shows only where the shape lets it through: shape alpha 51 over an opaque
    // backdrop mixes 0.2 foreground with 0.8 backdrop, while over a clear one it gives pure
    // foreground at alpha 51.
    const double under = px[3] / 255.0 * (1 - over);
    const double total = over + under;
    if (total <= 0) continue;
    for (int c = 0; c < 3; ++c) {
      px[c] = static_cast<std::uint8_t>(std::lround((top[c] * over + px[c] * under) / total));
    }
    px[3] = static_cast<std::uint8_t>(std::lround(total * 255));
  }
  return out;
}

}  // namespace norva::shell::common
