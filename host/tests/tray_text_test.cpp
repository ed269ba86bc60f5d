#include "lib/tray/tray_text.h"

#include <gtest/gtest.h>

#include <string>

namespace norva {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(TrayText, ShowsWhatAPanelCanDrawSafely) {
  using namespace std::string_literals;
  const std::string ellipsis = "\u2026";
  struct Case {
    const char* what;
    std::string title;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "● Write report · 00:12:03", "● Write report · 00:12:03"},
      {"empty", "", ""},
      // Markup is text: hosts that read it as Pango markup escape it themselves.
      {"markup", "<b>bold</b> & <i>x", "<b>bold</b> & <i>x"},
      {"NUL inside", "a\0b"s, "a b"},
      {"newline, tab and CR", "one\ntwo\tthree\r", "one two three "},
      {"DEL and C1",
       "a\x7f"
       "b\u0085c\u009f",
       "a b c "},
      {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
      {"bidi override and isolate", "\u202Eevil\u2066x\u2069\u202C", " evil x  "},
      {"marks that open no scope stay", "a\u200Fb\u200Dc", "a\u200Fb\u200Dc"},
      {"bytes that are not UTF-8",
       "a\xff"
       "b\xc3",
       "a\uFFFDb\uFFFD"},
      {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", repeat("\uFFFD", 5)},
      {"exactly the limit", repeat("x", 200), repeat("x", 200)},
      {"one over the limit", repeat("x", 201), repeat("x", 199) + ellipsis},
      // Cut after whole characters, never inside one.
      {"multi-byte characters", repeat("é", 300), repeat("é", 199) + ellipsis},
      {"four-byte characters", repeat("😀", 250), repeat("😀", 199) + ellipsis},
      {"a control right at the cut", repeat("x", 199) + "\n" + "tail", repeat("x", 199) + ellipsis},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tray_text(c.title), c.shown) << c.what;
  }
}

TEST(TrayText, ALongNameIsCutButNeverTheRunningTime) {
  const std::string ellipsis = "\u2026";
  struct Case {
    const char* what;
    std::string title;
    std::string shown;
  };
  // "● " + name + " · " + time: the name is what gives way.
  const std::string dot = "\u25CF ", sep = " \u00B7 ";
  const Case cases[] = {
      {"fits", dot + repeat("n", 187) + sep + "00:01:02",
       dot + repeat("n", 187) + sep + "00:01:02"},
      {"name at the length bound", dot + repeat("n", 500) + sep + "00:41:07",
       dot + repeat("n", 186) + ellipsis + sep + "00:41:07"},
      {"past a day", dot + repeat("n", 500) + sep + "123:04:05",
       dot + repeat("n", 185) + ellipsis + sep + "123:04:05"},
      {"the name's own controls still go", dot + repeat("\n", 300) + sep + "00:00:09",
       dot + repeat(" ", 186) + ellipsis + sep + "00:00:09"},
      // Only a real time is kept whole; anything else is cut like any text.
      {"not a time", repeat("x", 300) + sep + "ab:cd:ef", repeat("x", 199) + ellipsis},
  };
  for (const auto& c : cases) {
    const std::string shown = tray_text(c.title);
    EXPECT_EQ(shown, c.shown) << c.what;
  }
  // The bound is characters, not bytes: at most the limit in all.
  const std::string cut = tray_text(dot + repeat("é", 400) + sep + "10:00:00");
  EXPECT_TRUE(cut.ends_with(sep + "10:00:00"));
}

TEST(TrayText, TheMinuteComesFromTheRunningTimeAtTheEnd) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"", std::nullopt},
      {"● Write the report · 00:00:05", 0},
      {"● Write the report · 01:07:42", 7},
      {"● a · 123:59:59", 59},
      {"● 12:30:00 · 00:30:00", 30},  // a time in the name does not count
      {"● " + repeat("n", 500) + " · 00:41:07", 41},
      {"● no time", std::nullopt},
      {"● bad · 00:7x:00", std::nullopt},
      {"● no minute · 00:60:00", std::nullopt},
      {"● no separator 00:12:00", std::nullopt},
  };
  for (const auto& [title, minute] : cases) EXPECT_EQ(running_minute(title), minute) << title;
}

TEST(TrayText, AHugeTitleIsCutWithoutBeingRead) {
  // Ten million characters: only the first two hundred are looked at.
  const std::string huge(10'000'000, 'y');
  const std::string shown = tray_text(huge);
  EXPECT_EQ(shown, repeat("y", 199) + "\u2026");
}

}  // namespace
}  // namespace norva
