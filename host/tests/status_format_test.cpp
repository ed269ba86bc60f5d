/*
 * Pins the exact lines format_status gives for a running timer, an idle one and no instance at
 * all. The figures are optional: an empty optional stands for no instance, while figures without a
 * running task mean idle. Two shared constants feed several tests, so a change to either changes
 * expected strings in more than one place. The later tests cover hostile names, the round trip
 * through state_json and figures_from_json, and the parsing of format names.
 */
#include "lib/remote/status_format.h"

#include <gtest/gtest.h>

namespace norva::remote {
namespace {

using nlohmann::json;

// The part seconds show that time is cut, not rounded: 5'400 ms prints as :05 here, and 4'999 ms
// below prints as :04 where rounding would give :05.
const StatusFigures idle{.today_ms = 2 * 3600'000 + 30 * 60'000 + 5'400};
const StatusFigures running{.running = RunningTask{"t1", "Write report", 12 * 60'000 + 4'999},
                            .today_ms = 3 * 3600'000};

TEST(StatusFormat, ClockTime) {
  // Hours do not wrap into days, so 100 hours stay 100, and a negative time prints as zero.
  for (const auto& [ms, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {0, "0:00:00"},
           {999, "0:00:00"},
           {61'000, "0:01:01"},
           {-5'000, "0:00:00"},
           {100 * 3600'000LL + 59 * 60'000 + 59'999, "100:59:59"}}) {
    EXPECT_EQ(clock_time(ms), text) << ms;
  }
}

TEST(StatusFormat, EachFormatForEachState) {
  struct Case {
    std::optional<StatusFigures> figures;
    StatusFormat format;
    std::string line;
  };
  // JSON carries whole seconds: 12 * 60 + 4 = 724, and 2:30:05 is 7200 + 1800 + 5 = 9005. The
  // lines are compared as text, so the order of the keys counts too.
  const Case cases[] = {
      {idle, StatusFormat::Text, "No timer running · today 2:30:05"},
      {running, StatusFormat::Text, "● Write report · 0:12:04 · today 3:00:00"},
      {std::nullopt, StatusFormat::Text, "Norva is not running"},
      {idle, StatusFormat::Polybar, "⏸ 2:30:05"},
      {running, StatusFormat::Polybar, "● Write report · 0:12:04"},
      {std::nullopt, StatusFormat::Polybar, "Norva is not running"},
      {running, StatusFormat::Json,
       R"({"instance":true,"running":true,"task":{"focusSeconds":724,"id":"t1","name":"Write report"},"todaySeconds":10800})"},
      {idle, StatusFormat::Json,
       R"({"instance":true,"running":false,"task":null,"todaySeconds":9005})"},
      {std::nullopt, StatusFormat::Json, R"({"instance":false,"running":false})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_status(c.figures, c.format), c.line);
  }
}

// waybar's custom module reads one JSON object per line with text, tooltip, class (and alt).
TEST(StatusFormat, WaybarIsOneJsonObjectWithTheKeysWaybarReads) {
  struct Case {
    std::optional<StatusFigures> figures;
    std::string text, css_class, tooltip;
  };
  const Case cases[] = {
      {running, "● Write report · 0:12:04", "running", "Write report: 0:12:04\nToday: 3:00:00"},
      {idle, "⏸ 2:30:05", "idle", "No timer running\nToday: 2:30:05"},
      {std::nullopt, "Norva is not running", "stopped", "Norva is not running"},
  };
  for (const auto& c : cases) {
    const std::string line = format_status(c.figures, StatusFormat::Waybar);
    // The tooltip holds a newline, which has to leave as a JSON escape; a raw one would split the
    // object over two lines.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const json parsed = json::parse(line);
    EXPECT_EQ(parsed["text"], c.text);
    EXPECT_EQ(parsed["class"], c.css_class);
    EXPECT_EQ(parsed["alt"], c.css_class);
    EXPECT_EQ(parsed["tooltip"], c.tooltip);
  }
}

// A name may hold anything a file or another device gave it: no line of output may break, and
// polybar must not read a formatting tag in it.
TEST(StatusFormat, NamesCannotBreakALineOrOpenAPolybarTag) {
  StatusFigures odd = running;
  odd.running->name = "a\nb\x1b[31m %{F#f00}red";
  for (auto format :
       {StatusFormat::Text, StatusFormat::Json, StatusFormat::Waybar, StatusFormat::Polybar}) {
    const std::string line = format_status(odd, format);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
  // Checked for Polybar alone, since the other formats give "%{" no meaning.
  EXPECT_EQ(format_status(odd, StatusFormat::Polybar).find("%{"), std::string::npos);
}

TEST(StatusFormat, StateJsonReadsBackAndRefusesOtherValues) {
  for (const auto& figures : {idle, running}) {
    // Equality is to the millisecond: state_json has to keep the 5'400 ms that the printed lines
    // cut to seconds.
    EXPECT_EQ(figures_from_json(state_json(figures)), figures);
  }
  for (const char* text :
       {"null", "[]", R"({"running":null})", R"({"todayMs":"1","running":null})",
        R"({"todayMs":1,"running":{"id":"a","name":"b"}})",
        R"({"todayMs":1,"running":{"id":1,"name":"b","focusMs":1}})", R"({"todayMs":1})"}) {
    // A missing key makes the whole state unreadable instead of counting as null or zero: one text
    // lacks only running, another only the task's focusMs.
    EXPECT_FALSE(figures_from_json(json::parse(text))) << text;
  }
}

TEST(StatusFormat, FormatNames) {
  EXPECT_EQ(parse_status_format("waybar"), StatusFormat::Waybar);
  EXPECT_EQ(parse_status_format("polybar"), StatusFormat::Polybar);
  EXPECT_EQ(parse_status_format("json"), StatusFormat::Json);
  EXPECT_EQ(parse_status_format("text"), StatusFormat::Text);
  // Matching is by exact case, and an empty name picks no default.
  EXPECT_FALSE(parse_status_format("Waybar"));
  EXPECT_FALSE(parse_status_format(""));
}

}  // namespace
}  // namespace norva::remote
