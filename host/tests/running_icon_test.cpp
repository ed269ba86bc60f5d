#include "shell/common/running_icon.h"

#include <gtest/gtest.h>

#include "lib/menu_bar_icon.h"

namespace norva {
namespace {

using shell::common::Rgb;

struct Pixel {
  Rgb colour;
  int alpha;
};

Pixel at(const shell::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return {{p[0], p[1], p[2]}, p[3]};
}

TEST(RunningMinute, ComesFromTheTitlesTime) {
  const std::pair<std::string_view, std::optional<int>> cases[] = {
      {"", std::nullopt},
      {"● Write the report · 00:00:05", 0},
      {"● Write the report · 01:07:42", 7},
      {"● a · 123:59:59", 59},
      {"● 12:30:00 · 00:30:00", 30},  // a time in the name does not count
      {"● no time", 0},
      {"● bad · 00:7x:00", 0},
  };
  for (const auto& [title, minute] : cases) {
    EXPECT_EQ(shell::common::running_minute(title), minute) << title;
  }
}

// Points on the middle of the ring (radius 24 around (32, 35) in the 64 square), by angle
// clockwise from twelve o'clock.
struct RingPoint {
  const char* name;
  std::uint32_t x, y;
};
constexpr RingPoint k3 = {"3 o'clock", 56, 35};
constexpr RingPoint k430 = {"half past 4", 48, 51};
constexpr RingPoint k730 = {"half past 7", 15, 51};
constexpr RingPoint k9 = {"9 o'clock", 7, 35};

TEST(RunningIcon, TheRingFillsClockwiseOnceAnHour) {
  const auto tray = tray_icon();
  ASSERT_TRUE(tray);
  const shell::Image& icon = tray->pixels;
  struct Case {
    int minute;
    std::vector<RingPoint> full, faint;
  };
  const Case cases[] = {
      {0, {}, {k3, k430, k730, k9}},
      {30, {k3, k430}, {k730, k9}},
      {59, {k3, k430, k730, k9}, {}},
      {60 + 30, {k3, k430}, {k730, k9}},
  };
  const Rgb white{255, 255, 255};
  for (const Case& c : cases) {
    const auto image = shell::common::running_icon(icon, 64, white, c.minute);
    ASSERT_EQ(image.rgba.size(), 64u * 64 * 4);
    for (const RingPoint& p : c.full) {
      EXPECT_GT(at(image, p.x, p.y).alpha, 230) << c.minute << " min, " << p.name;
      EXPECT_EQ(at(image, p.x, p.y).colour, white) << c.minute << " min, " << p.name;
    }
    for (const RingPoint& p : c.faint) {
      EXPECT_NEAR(at(image, p.x, p.y).alpha, 0.35 * 255, 10) << c.minute << " min, " << p.name;
    }
  }
}

TEST(RunningIcon, DrawsTheTemplateInThePanelColourOverAnAccentFace) {
  const auto tray = tray_icon();
  ASSERT_TRUE(tray);
  const shell::Image& icon = tray->pixels;
  for (const Rgb foreground : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{0x2e, 0x34, 0x36}}) {
    for (std::uint32_t size : {22u, 64u}) {
      const auto image = shell::common::running_icon(icon, size, foreground, 30);
      auto scaled = [&](double design) { return static_cast<std::uint32_t>(design * size / 64); };
      // The crown, outside the face: the panel's colour alone.
      const Pixel crown = at(image, scaled(32), scaled(4));
      EXPECT_EQ(crown.colour, foreground) << size;
      EXPECT_GT(crown.alpha, 200) << size;
      // Inside the face, clear of the tick: the accent, opaque.
      const Pixel face = at(image, scaled(33), scaled(23));
      EXPECT_EQ(face.colour, shell::common::kRunningAccent) << size;
      EXPECT_EQ(face.alpha, 255) << size;
      // The corners stay clear.
      EXPECT_EQ(at(image, 0, size - 1).alpha, 0) << size;
    }
  }
}

}  // namespace
}  // namespace norva
