/*
 * Checks how a click point and two rectangles, the display and its work area, give the tray icon's
 * rectangle. The side where the work area falls short of the display is the panel; the icon is
 * taken as a square as thick as that panel, centred on the click along it. Where no panel can be
 * told, the result is the bare point with zero size.
 */
#include <gtest/gtest.h>

#include "shell/common/panel_geometry.h"

namespace norva::shell::common {
namespace {

// Both rectangles are x, y, width, height, so a panel on the right or at the bottom shows only as
// a smaller width or height.
struct StripCase {
  const char* name;
  std::int32_t x, y;
  PixelRect monitor, workarea;
  IconRect expected;
};

class PanelStrips : public testing::TestWithParam<StripCase> {};

TEST_P(PanelStrips, IconRectangleFromTheClickPoint) {
  const StripCase& c = GetParam();
  const IconRect r = icon_rect_from_point(c.x, c.y, c.monitor, c.workarea);
  EXPECT_DOUBLE_EQ(r.x, c.expected.x) << c.name;
  EXPECT_DOUBLE_EQ(r.y, c.expected.y) << c.name;
  EXPECT_DOUBLE_EQ(r.width, c.expected.width) << c.name;
  EXPECT_DOUBLE_EQ(r.height, c.expected.height) << c.name;
  // Expected in the fallback cases as well, not just where a panel is found.
  EXPECT_TRUE(r.physical) << c.name;
}

const PixelRect kScreen{0, 0, 1920, 1080};

// The top panel is 28 px thick since the work area starts at y 28; the square then begins at 1700
// - 14 = 1686. On the second display the same sum gives -100 - 12 = -112.
INSTANTIATE_TEST_SUITE_P(
    Tray, PanelStrips,
    testing::Values(
        StripCase{"top panel 28 px", 1700, 10, kScreen, {0, 28, 1920, 1052}, {1686, 0, 28, 28}},
        StripCase{
            "bottom panel 40 px", 1700, 1070, kScreen, {0, 0, 1920, 1040}, {1680, 1040, 40, 40}},
        StripCase{"left panel 48 px", 20, 500, kScreen, {48, 0, 1872, 1080}, {0, 476, 48, 48}},
        StripCase{"right panel 48 px", 1900, 500, kScreen, {0, 0, 1872, 1080}, {1872, 476, 48, 48}},
        StripCase{"second display at negative x",
                  -100,
                  5,
                  {-1920, 0, 1920, 1080},
                  {-1920, 24, 1920, 1056},
                  {-112, 0, 24, 24}},
        StripCase{"no panel reserves space: the point", 700, 3, kScreen, kScreen, {700, 3, 0, 0}},
        StripCase{"point outside the display: the point",
                  2500,
                  3,
                  kScreen,
                  {0, 28, 1920, 1052},
                  {2500, 3, 0, 0}},
        StripCase{"empty work area: the point", 700, 3, kScreen, {0, 0, 0, 0}, {700, 3, 0, 0}}),
    [](const testing::TestParamInfo<StripCase>& param) {
      // GoogleTest wants unique names of letters, digits and underscores; the readable names have
      // spaces and colons, so they go into the failure messages instead.
      return "case" + std::to_string(param.index);
    });

}  // namespace
}  // namespace norva::shell::common
