/*
 * Checks where the popup is placed and what toggling it does. A table feeds `place_popup` an icon
 * rectangle, a scale, a popup size and a display, the last three of which may be unreadable, and
 * compares the resulting pixel position. The fixture then runs `toggle_popup` on a fake shell,
 * whose log shows the order of loading, moving, showing and focusing, and that a failed step does
 * not hold up the next.
 */
#include "lib/tray/popup_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_shell.h"

namespace norva {
namespace {

using shell::IconRect;
using shell::Monitor;
using shell::Position;
using shell::Size;

// The display is a nested optional because two absences differ: an empty outer value means that
// reading failed, while kNoDisplay is a successful read that found none. Both lead to placement
// without clamping or flipping.
constexpr auto kNoRead = std::nullopt;
const std::optional<std::optional<Monitor>> kNoDisplay = std::optional<Monitor>{};

std::optional<std::optional<Monitor>> display(std::int32_t x, std::int32_t y, std::uint32_t w,
                                              std::uint32_t h) {
  // Naming the inner optional type fills both levels: the read succeeded and there is a display.
  return std::optional<Monitor>{Monitor{{x, y}, {w, h}}};
}

// The last field tells the units apart: true for pixels, false for points. Points are multiplied
// by the scale first, so (450, 0, 22, 24) at 2.0 equals (900, 0, 44, 48) in pixels.
IconRect pixels(double x, double y, double w, double h) { return {x, y, w, h, true}; }
IconRect points(double x, double y, double w, double h) { return {x, y, w, h, false}; }

struct PlacementCase {
  const char* name;
  PopupPlacementInput input;
  Position expected;
};

class PlacementTable : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, PlacesThePopup) {
  const PlacementCase& c = GetParam();
  // The popup is centred under the icon with a gap of 4 points. For an icon at 900, 24 wide, at
  // scale 1.0: x = 900 + 12 - 160 = 752 and y = 0 + 24 + 4 = 28.
  const Position placed = place_popup(c.input);
  EXPECT_EQ(placed.x, c.expected.x) << c.name;
  EXPECT_EQ(placed.y, c.expected.y) << c.name;
}

// Kept as doubles, which hold both 32-bit limits exactly; the saturation case casts them back to
// compare with the integer position. Its inputs of 1e12 and -1e12 are far outside that range.
constexpr double kMax = std::numeric_limits<std::int32_t>::max();
constexpr double kMin = std::numeric_limits<std::int32_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the limits conflict, the left margin wins: on a display 300 wide the right limit is 300 -
// 320 - 8 = -28, so x is 8. The popup flips above the icon when it would pass the display's
// bottom: 1056 + 24 + 4 + 400 = 1484 exceeds 1080, so y = 1056 - 4 - 400 = 652. On a display 300
// high it does not fit below either, but above would be -404, so it stays at 28. An unreadable
// size counts as 320 by 400 pixels, unscaled.
INSTANTIATE_TEST_SUITE_P(
    Popup, PlacementTable,
    testing::Values(
        // 2700 + 22 - 320 = 2402, clamped to 2880 - 640 - 16 = 2224; y = 48 + 8.
        PlacementCase{"worked example",
                      {pixels(2700, 0, 44, 48), 2.0, Size{640, 800}, display(0, 0, 2880, 1800)},
                      {2224, 56}},
        PlacementCase{"icon in the middle: centred, 4 points below",
                      {pixels(900, 0, 24, 24), 1.0, Size{320, 400}, display(0, 0, 1920, 1080)},
                      {752, 28}},
        PlacementCase{"near the right edge: 8 points (16 px) inside",
                      {pixels(2840, 0, 40, 48), 2.0, Size{640, 800}, display(0, 0, 2880, 1800)},
                      {2224, 56}},
        PlacementCase{"near the left edge: 8 points inside",
                      {pixels(10, 0, 24, 24), 1.0, Size{320, 400}, display(0, 0, 1920, 1080)},
                      {8, 28}},
        PlacementCase{"display narrower than the popup: at the left margin",
                      {pixels(100, 0, 24, 24), 1.0, Size{320, 400}, display(0, 0, 300, 1080)},
                      {8, 28}},
        PlacementCase{"display at negative x, icon at its right edge",
                      {pixels(-30, 0, 24, 24), 1.0, Size{320, 400}, display(-1920, 0, 1920, 1080)},
                      {-328, 28}},
        PlacementCase{
            "display at negative x, icon at its left edge",
            {pixels(-1910, 0, 24, 24), 1.0, Size{320, 400}, display(-1920, 0, 1920, 1080)},
            {-1912, 28}},
        PlacementCase{"rectangle in points is scaled like the same one in pixels",
                      {points(450, 0, 22, 24), 2.0, Size{640, 800}, display(0, 0, 2880, 1800)},
                      {602, 56}},
        PlacementCase{"rectangle in pixels is used unchanged",
                      {pixels(900, 0, 44, 48), 2.0, Size{640, 800}, display(0, 0, 2880, 1800)},
                      {602, 56}},
        PlacementCase{"unreadable scale: 1.0",
                      {points(500, 0, 20, 20), kNoRead, Size{320, 400}, display(0, 0, 1920, 1080)},
                      {350, 24}},
        PlacementCase{"unusable scale (not a number): 1.0",
                      {points(500, 0, 20, 20), kNaN, Size{320, 400}, display(0, 0, 1920, 1080)},
                      {350, 24}},
        PlacementCase{"unusable scale zero",
                      {points(500, 0, 20, 20), 0.0, Size{320, 400}, display(0, 0, 1920, 1080)},
                      {350, 24}},
        PlacementCase{"unreadable size: 320 pixels wide",
                      {pixels(1000, 0, 24, 24), 2.0, kNoRead, display(0, 0, 3840, 2160)},
                      {852, 32}},
        PlacementCase{"unreadable display: no clamping",
                      {pixels(5, 0, 24, 24), 1.0, Size{320, 400}, kNoRead},
                      {-143, 28}},
        PlacementCase{"no display: no clamping",
                      {pixels(5, 0, 24, 24), 1.0, Size{320, 400}, kNoDisplay},
                      {-143, 28}},
        PlacementCase{"halves round away from zero (negative)",
                      {pixels(100.25, 0.5, 0.5, 0), 1.0, Size{320, 400}, kNoDisplay},
                      {-60, 5}},
        PlacementCase{"halves round away from zero (positive)",
                      {pixels(160.5, 0, 0, 0), 1.0, Size{320, 400}, kNoDisplay},
                      {1, 4}},
        PlacementCase{"saturates at the 32-bit limits",
                      {pixels(1e12, -1e12, 0, 0), 1.0, Size{320, 400}, kNoDisplay},
                      {static_cast<std::int32_t>(kMax), static_cast<std::int32_t>(kMin)}},
        PlacementCase{"not a number becomes 0",
                      {pixels(kNaN, kNaN, 24, 24), 1.0, Size{320, 400}, kNoDisplay},
                      {0, 0}},
        PlacementCase{"bottom panel: above the icon with the same gap",
                      {pixels(900, 1056, 24, 24), 1.0, Size{320, 400}, display(0, 0, 1920, 1080)},
                      {752, 652}},
        PlacementCase{"bottom panel on a 2.0 display",
                      {pixels(1800, 2112, 48, 48), 2.0, Size{640, 800}, display(0, 0, 3840, 2160)},
                      {1504, 1304}},
        PlacementCase{
            "bottom panel of a display below another",
            {pixels(900, 2136, 24, 24), 1.0, Size{320, 400}, display(0, 1080, 1920, 1080)},
            {752, 1732}},
        PlacementCase{"top panel on a short display stays below",
                      {pixels(900, 0, 24, 24), 1.0, Size{320, 400}, display(0, 0, 1920, 300)},
                      {752, 28}},
        PlacementCase{"bottom panel, unreadable size: flips by 400 pixels",
                      {pixels(900, 1056, 24, 24), 1.0, kNoRead, display(0, 0, 1920, 1080)},
                      {752, 652}},
        PlacementCase{"bottom panel, display unreadable: no flip",
                      {pixels(900, 1056, 24, 24), 1.0, Size{320, 400}, kNoRead},
                      {752, 1084}}),
    [](const testing::TestParamInfo<PlacementCase>& param) {
      // GoogleTest allows only letters, digits and underscores in these names, so the readable
      // case names cannot be used; they are printed with a failure instead.
      return "case" + std::to_string(param.index);
    });

class TogglePopup : public testing::Test {
 protected:
  fakes::FakeShell shell;
  // Members are initialised in order of declaration, so `shell` has to stay above this reference
  // into it.
  fakes::FakeWindow& popup = shell.add_window("popup");
  const IconRect icon = pixels(900, 0, 24, 24);
};

// A click that comes before the popup's page has started loading starts it.
TEST_F(TogglePopup, ShowsAHiddenPopupLoadedPlacedThenFocused) {
  toggle_popup(shell, icon);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"popup.load_page", "popup.move", "popup.show",
                                                 "popup.focus"}));
  ASSERT_TRUE(popup.position);
  // The same position as the table's case with the icon in the middle, which shows that the
  // rectangle reaches `place_popup` unchanged.
  EXPECT_EQ(popup.position->x, 752);
  EXPECT_EQ(popup.position->y, 28);
  EXPECT_TRUE(popup.visible);
}

TEST_F(TogglePopup, SecondToggleHidesWithoutMoving) {
  toggle_popup(shell, icon);
  shell.log.clear();
  // A different icon place is passed on purpose: x must still be 752 afterwards, as hiding does
  // not use the rectangle.
  toggle_popup(shell, pixels(0, 0, 24, 24));
  EXPECT_EQ(shell.log, std::vector<std::string>{"popup.hide"});
  EXPECT_FALSE(popup.visible);
  EXPECT_EQ(popup.position->x, 752);
}

TEST_F(TogglePopup, UnreadableVisibilityCountsAsHidden) {
  popup.visible = true;
  // The popup is in fact visible, but the query fails. Taking that as hidden makes the click show
  // and focus it, where the opposite choice would hide it.
  popup.visibility_unreadable = true;
  toggle_popup(shell, icon);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"popup.load_page", "popup.move", "popup.show",
                                                 "popup.focus"}));
}

TEST_F(TogglePopup, FailuresDoNotStopTheNextStep) {
  // Loading, moving, showing and focusing all fail here, yet the log must equal that of a
  // successful toggle.
  popup.fail = true;
  toggle_popup(shell, icon);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"popup.load_page", "popup.move", "popup.show",
                                                 "popup.focus"}));
}

TEST(TogglePopupWithoutWindow, DoesNothing) {
  fakes::FakeShell shell;
  // Another window exists, so the empty log also shows that main is not used in the popup's place.
  shell.add_window("main");
  toggle_popup(shell, pixels(900, 0, 24, 24));
  EXPECT_TRUE(shell.log.empty());
}

}  // namespace
}  // namespace norva
