/*
 * Follows the tray's picture from embedded PNG bytes to the pixels a panel gets: decoding gives an
 * RGBA image, resampling reduces it to coverage at a given side, and tinting puts one colour under
 * that coverage. Only alpha carries the shape, so the source's own colours must not show in tinted
 * results. The colour itself is chosen against the panel's background.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "lib/tray/menu_bar_icon.h"
#include "shell/common/icon_pixmaps.h"
#include "shell/common/png.h"

namespace norva {
namespace {

using shell::common::decode_png;
using shell::common::Rgb;

// The tray's stopwatch and the window icon: a drawing on a transparent square of the promised
// side, which panels and window managers draw from.
TEST(EmbeddedIcons, DecodeToDrawingsOnTransparentSquares) {
  const auto tray = tray_icon();
  ASSERT_TRUE(tray);
  const std::pair<std::optional<shell::Image>, std::uint32_t> icons[] = {
      {tray->pixels, 64}, {decode_window_icon(), 32}};
  for (const auto& [icon, side] : icons) {
    ASSERT_TRUE(icon) << side;
    EXPECT_EQ(icon->width, side);
    EXPECT_EQ(icon->height, side);
    // Four bytes a pixel; a wrong size stops the test before the bytes are walked.
    ASSERT_EQ(icon->rgba.size(), std::size_t{side} * side * 4);
    bool clear = false, drawn = false;
    // Starts at the first pixel's alpha and steps from alpha to alpha. Each sets one of the two
    // flags, so a blank image or a fully filled square fails below.
    for (std::size_t p = 3; p < icon->rgba.size(); p += 4) {
      (icon->rgba[p] == 0 ? clear : drawn) = true;
    }
    EXPECT_TRUE(clear && drawn) << side;
  }
}

TEST(DecodePng, BrokenFilesAreNoImage) {
  auto png = menu_bar_icon_png();
  // The front half starts as a valid PNG does and then breaks off, unlike the empty and garbage
  // inputs, which are wrong from the first byte.
  std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  EXPECT_FALSE(decode_png(cut));
  EXPECT_FALSE(decode_png({}));
  std::vector<std::uint8_t> garbage(200, 0x42);
  EXPECT_FALSE(decode_png(garbage));
}

shell::Image two_by_two() {
  // Opaque black top-left, transparent elsewhere except a half-transparent bottom-right.
  return {2, 2, {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 128}};
}

TEST(TrayPixmaps, Argb32IsAlphaThenColourInNetworkOrder) {
  // The last pixel is 9, 9, 9 in the source yet comes out in the tint with its alpha of 128. Clear
  // pixels carry the tint too, with alpha 0.
  const auto argb = shell::common::tinted_argb32(two_by_two(), 2, Rgb{0x11, 0x22, 0x33});
  EXPECT_EQ(argb, (std::vector<std::uint8_t>{255, 0x11, 0x22, 0x33, 0, 0x11, 0x22, 0x33,  //
                                             0, 0x11, 0x22, 0x33, 128, 0x11, 0x22, 0x33}));
}

TEST(TrayPixmaps, ResamplingAveragesCoverage) {
  // The four alphas average to (255 + 0 + 0 + 128) / 4 = 95.75, rounded to 96.
  EXPECT_EQ(shell::common::resample_alpha(two_by_two(), 1), std::vector<std::uint8_t>{96});
  const auto icon = tray_icon();
  ASSERT_TRUE(icon);
  for (std::uint32_t side : shell::common::kPixmapSizes) {
    const auto alpha = shell::common::resample_alpha(icon->pixels, side);
    ASSERT_EQ(alpha.size(), std::size_t{side} * side);
    // At least one pixel stays nearly solid at each offered size, so the averaging has not faded
    // the drawing to a haze.
    EXPECT_GT(*std::max_element(alpha.begin(), alpha.end()), 200) << side;
  }
  // Upscaling repeats pixels.
  EXPECT_EQ(shell::common::resample_alpha(two_by_two(), 4)[0], 255);
  EXPECT_EQ(shell::common::resample_alpha(two_by_two(), 4)[15], 128);
}

TEST(TrayPixmaps, TintKeepsAlphaAndReplacesColour) {
  const auto white = shell::common::tinted(two_by_two(), 2, Rgb{255, 255, 255});
  EXPECT_EQ(white.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 255, 255, 0,  //
                                                   255, 255, 255, 0, 255, 255, 255, 128}));
}

TEST(TrayPixmaps, ForegroundContrastsWithThePanel) {
  EXPECT_EQ(shell::common::contrasting_foreground({0x2b, 0x2b, 0x2b}), (Rgb{255, 255, 255}));
  EXPECT_EQ(shell::common::contrasting_foreground({0xf6, 0xf5, 0xf4}), (Rgb{0, 0, 0}));
  // Full blue counts as dark although one channel is at its maximum; judging by the brightest
  // channel would give black here.
  EXPECT_EQ(shell::common::contrasting_foreground({0x00, 0x00, 0xff}), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace norva
