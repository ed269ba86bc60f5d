#include "lib/tray/running_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shell/common/icon_pixmaps.h"

namespace norva {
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

std::uint8_t level(double fraction) {
  return static_cast<std::uint8_t>(std::lround(fraction * 255));
}

}  // namespace

shell::TrayPicture running_icon(const shell::Image& template_icon, std::uint32_t side, int minute) {
  const std::vector<std::uint8_t> alpha = shell::common::resample_alpha(template_icon, side);
  const double filled = ((minute % 60 + 60) % 60) / 60.0 * 2 * std::numbers::pi;
  const double unit = kDesign / side;
  constexpr double samples = kSubsamples * kSubsamples;

  const std::size_t bytes = std::size_t{side} * side * 4;
  shell::TrayPicture out{{side, side, std::vector<std::uint8_t>(bytes)},
                         {side, side, std::vector<std::uint8_t>(bytes)}};
  for (std::uint32_t j = 0; j < side; ++j) {
    for (std::uint32_t i = 0; i < side; ++i) {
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
      const std::size_t p = std::size_t{j} * side + i;
      const int ring = ring_gone + ring_left;
      const double left = ring ? static_cast<double>(ring_left) / ring : 0.0;
      // The shape's colour is the panel's to choose; only its coverage is drawn here.
      out.shape.rgba[p * 4 + 3] = level(alpha[p] / 255.0 * (1 - (1 - kFaint) * left));
      std::uint8_t* under = &out.backdrop.rgba[p * 4];
      if (face == 0) continue;
      under[0] = kRunningAccent.r;
      under[1] = kRunningAccent.g;
      under[2] = kRunningAccent.b;
      under[3] = level(face / samples);
    }
  }
  return out;
}

}  // namespace norva
