/*
 * Checks how TrayFace turns a title into what the tray shows: the text goes through tray_text, and
 * a title that is not empty also gets the running icon, drawn for the minute in its closing time.
 * An empty title brings no picture, which leaves the item its own icon. The face is built from the
 * item's pixels and reused from title to title.
 */
#include "lib/tray/tray_state.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/tray/menu_bar_icon.h"
#include "lib/tray/running_icon.h"
#include "lib/tray/tray_text.h"

namespace norva {
namespace {

// Appends whole units, so a character of several bytes can be repeated too, which std::string's
// fill constructor cannot do.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(TrayFace, ShowsTheTitlesTextAndTheRunningIconAtItsMinute) {
  const auto tray = tray_icon();
  ASSERT_TRUE(tray);
  const std::string dot = "\u25CF ", sep = " \u00B7 ";
  struct Case {
    const char* what;
    std::string title;
    std::optional<int> minute;  // of the running icon; nullopt: the item's own icon
  };
  // One face through all of them, as through a run: each minute is drawn anew.
  const Case cases[] = {
      {"no timer", "", std::nullopt},
      {"the first seconds", dot + "Write the report" + sep + "00:00:05", 0},
      {"the same minute again", dot + "Write the report" + sep + "00:00:06", 0},
      {"an hour on", dot + "Write the report" + sep + "01:07:42", 7},
      {"days on", dot + "a" + sep + "123:59:59", 59},
      {"a time in the name does not count", dot + "12:30:00" + sep + "00:30:00", 30},
      {"a name longer than the text's bound", dot + repeat("n", 500) + sep + "00:41:07", 41},
      {"no time", dot + "no time", 0},
      {"a time that is none", dot + "bad" + sep + "00:7x:00", 0},
      {"no timer again", "", std::nullopt},
  };
  TrayFace face(tray->pixels);
  for (const Case& c : cases) {
    const shell::TrayState state = face.state(c.title);
    EXPECT_EQ(state.text, tray_text(c.title)) << c.what;
    // The picture depends on the title being there, not on a readable time: "no time" and
    // "00:7x:00" still get the running icon, at minute 0. The ASSERT also guards the dereference
    // below.
    ASSERT_EQ(state.picture.has_value(), c.minute.has_value()) << c.what;
    if (c.minute) {
      // Compared with a fresh drawing, so a picture kept from an earlier minute would fail here.
      EXPECT_EQ(*state.picture, running_icon(tray->pixels, kRunningIconSide, *c.minute)) << c.what;
    }
  }
}

TEST(TrayFace, AnItemWithoutAnIconShowsItsTextAlone) {
  TrayFace face(std::nullopt);
  const shell::TrayState state = face.state("\u25CF a \u00B7 00:10:00");
  EXPECT_EQ(state.text, "\u25CF a \u00B7 00:10:00");
  // The title holds a valid time, yet without base pixels there is nothing to draw the running
  // icon from.
  EXPECT_FALSE(state.picture);
}

}  // namespace
}  // namespace norva
