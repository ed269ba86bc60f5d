#include "lib/tray/running_icon.h"

#include <gtest/gtest.h>

#include "lib/tray/menu_bar_icon.h"
#include "shell/common/tray_picture.h"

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

// The running icon as a panel of `size` in `foreground` shows it.
shell::Image on_panel(int minute, std::uint32_t size, Rgb foreground) {
  const auto tray = tray_icon();
  EXPECT_TRUE(tray);
  if (!tray) return {};
  return shell::common::finished(running_icon(tray->pixels, 128, minute), size, foreground);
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
  struct Case {
    int minute;
    std::vector<RingPoint> full, faint;
  };
  const Case cases[] = {
      {0, {}, {k3, k430, k730, k9}},  {30, {k3, k430}, {k730, k9}},
      {59, {k3, k430, k730, k9}, {}}, {60 + 30, {k3, k430}, {k730, k9}},
      {-30, {k3, k430}, {k730, k9}},
  };
  const Rgb white{255, 255, 255};
  for (const Case& c : cases) {
    const auto image = on_panel(c.minute, 64, white);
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
  for (const Rgb foreground : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{0x2e, 0x34, 0x36}}) {
    for (std::uint32_t size : {22u, 64u, 96u}) {
      const auto image = on_panel(30, size, foreground);
      auto scaled = [&](double design) { return static_cast<std::uint32_t>(design * size / 64); };
      // The crown, outside the face: the panel's colour alone.
      const Pixel crown = at(image, scaled(32), scaled(4));
      EXPECT_EQ(crown.colour, foreground) << size;
      EXPECT_GT(crown.alpha, 200) << size;
      // Inside the face, clear of the tick: the accent, opaque.
      const Pixel face = at(image, scaled(33), scaled(23));
      EXPECT_EQ(face.colour, (Rgb{kRunningAccent.r, kRunningAccent.g, kRunningAccent.b})) << size;
      EXPECT_EQ(face.alpha, 255) << size;
      // The corners stay clear.
      EXPECT_EQ(at(image, 0, size - 1).alpha, 0) << size;
    }
  }
}

// The host draws the shape's coverage only: the panel's colour is the backend's to add.
TEST(RunningIcon, TheShapeCarriesNoColourAndTheBackdropOnlyTheAccent) {
  const auto tray = tray_icon();
  ASSERT_TRUE(tray);
  const shell::TrayPicture picture = running_icon(tray->pixels, 128, 20);
  ASSERT_EQ(picture.shape.width, 128u);
  ASSERT_EQ(picture.backdrop.width, 128u);
  bool shape_drawn = false, face_drawn = false;
  for (std::size_t p = 0; p < picture.shape.rgba.size(); p += 4) {
    EXPECT_EQ(picture.shape.rgba[p] | picture.shape.rgba[p + 1] | picture.shape.rgba[p + 2], 0);
    shape_drawn = shape_drawn || picture.shape.rgba[p + 3] > 0;
    const std::uint8_t* under = &picture.backdrop.rgba[p];
    if (under[3] == 0) continue;
    face_drawn = true;
    EXPECT_EQ((Rgb{under[0], under[1], under[2]}),
              (Rgb{kRunningAccent.r, kRunningAccent.g, kRunningAccent.b}));
  }
  EXPECT_TRUE(shape_drawn && face_drawn);
}

}  // namespace
}  // namespace norva
