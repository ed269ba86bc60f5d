#include <gtest/gtest.h>

#include <algorithm>

#include "lib/menu_bar_icon.h"
#include "shell/gtk/tray/icon_pixmaps.h"

namespace norva {
namespace {

using shell::gtk::Rgb;

TEST(MenuBarIcon, DecodesToA64SquareOfBlackWithSoftEdges) {
  const auto& icon = menu_bar_icon();
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->width, 64u);
  ASSERT_EQ(icon->height, 64u);
  ASSERT_EQ(icon->rgba.size(), 64u * 64u * 4u);
  int clear = 0, solid = 0, soft = 0;
  for (std::size_t p = 0; p < icon->rgba.size(); p += 4) {
    const std::uint8_t a = icon->rgba[p + 3];
    if (a != 0) {
      EXPECT_EQ(icon->rgba[p] | icon->rgba[p + 1] | icon->rgba[p + 2], 0) << "pixel " << p / 4;
    }
    (a == 0 ? clear : a == 255 ? solid : soft)++;
  }
  EXPECT_GT(clear, 1000);
  EXPECT_GT(solid, 500);
  EXPECT_GT(soft, 100);
}

TEST(WindowIcon, IsThe32SquareRgbaCarriedInTheProgram) {
  const auto icon = decode_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  EXPECT_EQ(icon->rgba.size(), 4096u);
  EXPECT_TRUE(std::any_of(icon->rgba.begin(), icon->rgba.end(), [](std::uint8_t v) { return v; }));
}

TEST(MenuBarIcon, BrokenPngIsNoImage) {
  auto png = menu_bar_icon_png();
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
  const auto argb = shell::gtk::tinted_argb32(two_by_two(), 2, Rgb{0x11, 0x22, 0x33});
  EXPECT_EQ(argb, (std::vector<std::uint8_t>{255, 0x11, 0x22, 0x33, 0, 0x11, 0x22, 0x33,  //
                                             0, 0x11, 0x22, 0x33, 128, 0x11, 0x22, 0x33}));
}

TEST(TrayPixmaps, ResamplingAveragesCoverage) {
  EXPECT_EQ(shell::gtk::resample_alpha(two_by_two(), 1), std::vector<std::uint8_t>{96});
  const auto& icon = menu_bar_icon();
  ASSERT_TRUE(icon);
  for (std::uint32_t side : shell::gtk::kPixmapSizes) {
    const auto alpha = shell::gtk::resample_alpha(*icon, side);
    ASSERT_EQ(alpha.size(), std::size_t{side} * side);
    EXPECT_GT(*std::max_element(alpha.begin(), alpha.end()), 200) << side;
  }
  // Upscaling repeats pixels.
  EXPECT_EQ(shell::gtk::resample_alpha(two_by_two(), 4)[0], 255);
  EXPECT_EQ(shell::gtk::resample_alpha(two_by_two(), 4)[15], 128);
}

TEST(TrayPixmaps, TintKeepsAlphaAndReplacesColour) {
  const auto white = shell::gtk::tinted(two_by_two(), 2, Rgb{255, 255, 255});
  EXPECT_EQ(white.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 255, 255, 0,  //
                                                   255, 255, 255, 0, 255, 255, 255, 128}));
}

TEST(TrayPixmaps, ForegroundContrastsWithThePanel) {
  EXPECT_EQ(shell::gtk::contrasting_foreground({0x2b, 0x2b, 0x2b}), (Rgb{255, 255, 255}));
  EXPECT_EQ(shell::gtk::contrasting_foreground({0xf6, 0xf5, 0xf4}), (Rgb{0, 0, 0}));
  EXPECT_EQ(shell::gtk::contrasting_foreground({0x00, 0x00, 0xff}), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace norva
