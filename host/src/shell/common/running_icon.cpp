#include "shell/common/running_icon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace norva::shell::common {
namespace {

// The stopwatch's design, in units of its 64-unit square (host/tools/draw_icon.py).
constexpr double kDesign = 64.0;
constexpr double kCentreX = 32.0, kCentreY = 35.0;
constexpr double kRingInner = 24.0 - 3.25, kRingOuter = 24.0 + 3.25;
// Tucked under the ring so no seam shows between the face and the ring.
constexpr double kFaceRadius = kRingInner + 0.75;
// The tick's long stroke runs out through the ring; it is not part of the ring.
constexpr double kTickAx = 28.5, kTickAy = 43.5, kTickBx = 53.5, kTickBy = 12.5;
constexpr double kTickClearance = 3.25 + 1.0;
// Opacity of the part of the ring still to fill.
constexpr double kFaint = 0.35;
constexpr int kSubsamples = 4;  // per axis, for the edges of the face and the progress

double tick_distance(double x, double y) {
  const double dx = kTickBx - kTickAx, dy = kTickBy - kTickAy;
  double t = ((x - kTickAx) * dx + (y - kTickAy) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (kTickAx + t * dx), y - (kTickAy + t * dy));
}

std::uint8_t mix(double top, double top_alpha, double bottom, double bottom_weight, double out) {
  return static_cast<std::uint8_t>(std::lround((top * top_alpha + bottom * bottom_weight) / out));
}

}  // namespace

std::optional<int> running_minute(std::string_view title) {
  if (title.empty()) return std::nullopt;
  // The time is the title's end: ...:MM:SS.
  if (title.size() < 6 || title[title.size() - 3] != ':' || title[title.size() - 6] != ':') {
    return 0;
  }
  int minute = 0;
  const char* first = title.data() + title.size() - 5;
  auto [end, error] = std::from_chars(first, first + 2, minute);
  if (error != std::errc{} || end != first + 2 || minute > 59) return 0;
  return minute;
}

Image running_icon(const Image& template_icon, std::uint32_t size, Rgb foreground, int minute) {
  const std::vector<std::uint8_t> alpha = resample_alpha(template_icon, size);
  const double filled = ((minute % 60 + 60) % 60) / 60.0 * 2 * std::numbers::pi;
  const double unit = kDesign / size;
  constexpr double samples = kSubsamples * kSubsamples;

  Image out{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4)};
  for (std::uint32_t j = 0; j < size; ++j) {
    for (std::uint32_t i = 0; i < size; ++i) {
      int face = 0, ring_gone = 0, ring_left = 0;
      for (int b = 0; b < kSubsamples; ++b) {
        for (int a = 0; a < kSubsamples; ++a) {
          const double x = (i + (a + 0.5) / kSubsamples) * unit - kCentreX;
          const double y = (j + (b + 0.5) / kSubsamples) * unit - kCentreY;
          const double r = std::hypot(x, y);
          if (r <= kFaceRadius) ++face;
          if (r >= kRingInner - 1 && r <= kRingOuter + 1 &&
              tick_distance(x + kCentreX, y + kCentreY) > kTickClearance) {
            // Clockwise from twelve o'clock.
            double angle = std::atan2(x, -y);
            if (angle < 0) angle += 2 * std::numbers::pi;
            ++(angle < filled ? ring_gone : ring_left);
          }
        }
      }
      const std::size_t p = std::size_t{j} * size + i;
      const int ring = ring_gone + ring_left;
      const double left = ring ? static_cast<double>(ring_left) / ring : 0.0;
      // The drawing over the accent face, both with straight alpha.
      const double top = alpha[p] / 255.0 * (1 - (1 - kFaint) * left);
      const double under = face / samples * (1 - top);
      const double total = top + under;
      std::uint8_t* px = &out.rgba[p * 4];
      if (total <= 0) continue;
      px[0] = mix(foreground.r, top, kRunningAccent.r, under, total);
      px[1] = mix(foreground.g, top, kRunningAccent.g, under, total);
      px[2] = mix(foreground.b, top, kRunningAccent.b, under, total);
      px[3] = static_cast<std::uint8_t>(std::lround(total * 255));
    }
  }
  return out;
}

}  // namespace norva::shell::common
