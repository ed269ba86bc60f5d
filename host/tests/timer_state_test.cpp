/*
 * Checks how one report from the page becomes a running label without further reports. TimerState
 * keeps the last report with the monotonic moment it came, and derives focus time, today's total,
 * the title and the wait to the next second from a later reading. TrayClock builds on it: a report
 * redraws the tray and asks the shell for a tick, and a live tick redraws and asks for the next. A
 * newer report does not take back a queued tick; the old one finds itself stale and ends there.
 * The fakes hold ticks until a test runs them, so time moves only by hand.
 */
#include "lib/tray/timer_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "fake_shell.h"
#include "lib/tray/tray_clock.h"
#include "lib/tray/tray_text.h"

namespace norva {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The cases the page's own menuBarTitle is tested with.
json title_cases() {
  // Three parents lead from host/tests/ up to the directory that holds both host/ and page/. The
  // path comes from __FILE__, so the source tree must still be reachable when the test runs.
  const fs::path file = fs::path(__FILE__).parent_path().parent_path().parent_path() / "page" /
                        "menu-bar-title-cases.json";
  std::ifstream in(file);
  // A missing file leaves the stream failed and parse() throws, as at() does without "cases", so
  // the test fails instead of going on with no data.
  return json::parse(in).at("cases");
}

TEST(TimerState, TellsTheTitleThePageWouldAtEveryLaterMoment) {
  const json cases = title_cases();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_GE(cases.size(), 8u);
  for (const auto& c : cases) {
    const std::string what = c.at("what");
    const std::int64_t received = 5'000'000;  // any moment on the monotonic clock
    TimerState state;
    // The finished seconds and the live milliseconds are joined into one figure as of the report;
    // laterMs is then added on the host's clock alone, as if the page had gone silent.
    state.update(
        {.running = RunningTask{.id = "t1",
                                .name = c.at("name"),
                                .focus_ms = c.at("totalFocusSeconds").get<std::int64_t>() * 1000 +
                                            c.at("liveMs").get<std::int64_t>()}},
        received);
    const std::int64_t now = received + c.at("laterMs").get<std::int64_t>();
    const std::string title = c.at("title");
    EXPECT_EQ(state.title(now), title) << what;
    EXPECT_EQ(state.tray_title(now), tray_text(title)) << what;
  }
}

TEST(TimerState, KeepsTheTimeWholeWhenTheNameIsAtTheBound) {
  TimerState state;
  std::string name;
  // Two bytes in UTF-8, so the name is 500 characters but 1,000 bytes, and a cut counted in bytes
  // could split one.
  for (int i = 0; i < 500; ++i) name += "\u00E9";
  state.update({.running = RunningTask{.id = "t", .name = name, .focus_ms = 0}}, 0);
  const std::string shown = state.tray_title(90'061'000);  // 25 h 1 min 1 s on
  // The ellipsis stands before the separator: the name is shortened and the time keeps all its
  // digits, even with hours past 24.
  EXPECT_TRUE(shown.ends_with("\u2026 \u00B7 25:01:01")) << shown;
  EXPECT_TRUE(shown.starts_with("\u25CF \u00E9\u00E9")) << shown;
}

TEST(TimerState, CountsTheRunningTaskAndTodayFromTheMomentTold) {
  struct Case {
    const char* what;
    TimerReport report;
    std::int64_t later_ms;
    std::int64_t focus_s, today_s;
    // Milliseconds to wait for the label to change; nullopt when nothing runs, so no tick is
    // needed.
    std::optional<std::int64_t> next_second_in;
    const char* title;
  };
  // With 1,500 ms at the report and 2,600 ms later the run is at 4,100 ms: 4 whole seconds, and
  // 900 ms to the fifth. Today's 61,500 ms grows to 64,100 only where today_counting is set.
  const RunningTask task{.id = "a", .name = "Write", .focus_ms = 1'500};
  const Case cases[] = {
      {"nothing runs", {.today_ms = 7'200'000}, 60'000, 0, 7'200, std::nullopt, ""},
      {"a run of today's",
       {.running = task, .today_ms = 61'500, .today_counting = true},
       2'600,
       4,
       64,
       900,
       "\u25CF Write \u00B7 00:00:04"},
      {"a run of another day's leaves today's total as it was",
       {.running = task, .today_ms = 61'000, .today_counting = false},
       2'600,
       4,
       61,
       900,
       "\u25CF Write \u00B7 00:00:04"},
      {"on a second boundary the next is a whole second away",
       {.running = RunningTask{.id = "a", .name = "Write", .focus_ms = 3'000}},
       0,
       3,
       0,
       1'000,
       "\u25CF Write \u00B7 00:00:03"},
      {"odd figures from the page count as none",
       {.running = RunningTask{.id = "a", .name = "W", .focus_ms = -5'000}, .today_ms = -1},
       0,
       0,
       0,
       1'000,
       "\u25CF W \u00B7 00:00:00"},
  };
  for (const auto& c : cases) {
    TimerState state;
    // Received at 1,000 rather than 0, so code that took the reading itself for elapsed time would
    // be a second off.
    state.update(c.report, 1'000);
    const std::int64_t now = 1'000 + c.later_ms;
    EXPECT_EQ(state.focus_seconds(now), c.focus_s) << c.what;
    EXPECT_EQ(state.today_seconds(now), c.today_s) << c.what;
    EXPECT_EQ(state.until_next_second(now), c.next_second_in) << c.what;
    EXPECT_EQ(state.title(now), c.title) << c.what;
    // A reading from before the report counts as the moment it came.
    EXPECT_EQ(state.focus_seconds(0), state.focus_seconds(1'000)) << c.what;
  }
}

TEST(FormatDuration, WritesHoursUnwrappedAndNeverBelowZero) {
  EXPECT_EQ(format_duration(0), "00:00:00");
  EXPECT_EQ(format_duration(59), "00:00:59");
  EXPECT_EQ(format_duration(86'399), "23:59:59");
  EXPECT_EQ(format_duration(86'400), "24:00:00");
  // The hours field widens past two digits; it has no upper wrap.
  EXPECT_EQ(format_duration(3'600'000), "1000:00:00");
  EXPECT_EQ(format_duration(-3), "00:00:00");
}

// The host's clock for the tray: moved by the test, as after() calls are run by it.
struct ClockedTray {
  // The members are built in this order: the tray refers into the shell, and the clock's callback
  // reads `now` through `this`. A copy would keep using the first object's tray and time, so use
  // each instance in place.
  std::int64_t now = 10'000;
  fakes::FakeShell shell;
  fakes::FakeTray& tray = shell.add_tray();
  TrayClock clock{[this] { return now; }};

  // Runs the oldest pending tick after moving the clock by the delay it asked for.
  void run_next_tick() {
    // ASSERT leaves this helper only, not the test that called it. The helper does not touch
    // `now`; tests set it before calling.
    ASSERT_FALSE(shell.timers.empty());
    // Taken out of the queue before it runs, because a live tick adds its successor to the same
    // vector, which may move the elements.
    auto next = std::move(shell.timers.front());
    shell.timers.erase(shell.timers.begin());
    next();
  }
};

// Reads the newest "after(" entry of the shell's log: substr(6) drops the prefix and stoll stops
// at the first character after the digits. Gives -1 if no tick was ever asked for.
std::int64_t last_delay(const fakes::FakeShell& shell) {
  for (auto it = shell.log.rbegin(); it != shell.log.rend(); ++it) {
    if (it->starts_with("after(")) return std::stoll(it->substr(6));
  }
  return -1;
}

TEST(TrayClock, CountsTheLabelOnAtEverySecondOfTheRunWithoutThePage) {
  ClockedTray t;
  t.clock.report(t.shell,
                 {.running = RunningTask{.id = "a", .name = "Write", .focus_ms = 3'723'400},
                  .today_ms = 3'723'400,
                  .today_counting = true});
  EXPECT_EQ(t.tray.title, "\u25CF Write \u00B7 01:02:03");
  ASSERT_TRUE(t.tray.state.picture) << "the running icon shows with the label";
  // The first tick lands on the run's next whole second, then one a second.
  EXPECT_EQ(last_delay(t.shell), 600);
  for (int second = 4; second <= 59; ++second) {
    t.now += last_delay(t.shell);
    t.run_next_tick();
    // 3,720 s is 01:02:00, so `second` is the seconds field of the label.
    EXPECT_EQ(t.tray.title, "\u25CF Write \u00B7 " + format_duration(3'720 + second));
    EXPECT_EQ(last_delay(t.shell), 1'000);
  }
  // A tick that the loop ran late still shows the second it is, and aligns the next again.
  t.now += 1'000 + 250;
  t.run_next_tick();
  EXPECT_EQ(t.tray.title, "\u25CF Write \u00B7 01:03:00");
  // The tick ran 250 ms past the boundary, so the next wait is 1,000 - 250. A fixed one-second
  // wait would carry the lateness on through the rest of the run.
  EXPECT_EQ(last_delay(t.shell), 750);
  EXPECT_EQ(t.clock.state().today_seconds(t.now), 3'780);
}

TEST(TrayClock, AStopEndsTheTicksAndTheIconAndListenersHearEachReport) {
  ClockedTray t;
  std::vector<bool> heard;
  t.clock.on_report([&](const TimerState& state) { heard.push_back(state.running()); });
  t.clock.report(t.shell, {.running = RunningTask{.id = "a", .name = "Write", .focus_ms = 0}});
  ASSERT_EQ(t.shell.timers.size(), 1u);
  // This report has no running task. The tick queued by the first one stays in the shell.
  t.clock.report(t.shell, {.today_ms = 900});
  EXPECT_EQ(t.tray.title, "");
  EXPECT_FALSE(t.tray.state.picture);
  EXPECT_EQ(t.shell.timers.size(), 1u) << "no new tick once nothing runs";
  // The earlier run's tick comes and changes nothing.
  t.now += 1'000;
  const auto drawn = t.tray.state;
  t.run_next_tick();
  EXPECT_EQ(t.tray.state, drawn);
  // A stale tick must not ask for another, or ticking would go on after the stop.
  EXPECT_TRUE(t.shell.timers.empty());
  // Two reports, two calls; the tick did not reach the listener.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(TrayClock, ARenameOrRestartFollowsOnlyTheNewestReport) {
  ClockedTray t;
  t.clock.report(t.shell, {.running = RunningTask{.id = "a", .name = "Old", .focus_ms = 500}});
  t.clock.report(t.shell, {.running = RunningTask{.id = "a", .name = "New", .focus_ms = 800}});
  // Both ticks are pending, the first asked for 500 ms ahead and the second for 200 ms.
  EXPECT_EQ(t.shell.timers.size(), 2u);
  t.now += 200;
  t.run_next_tick();  // the first report's tick: stale
  // The stale tick added no successor. Had it done so, each rename would leave one more chain of
  // ticks running beside the live one.
  EXPECT_EQ(t.shell.timers.size(), 1u);
  t.run_next_tick();  // the second's: one second of "New"
  EXPECT_EQ(t.tray.title, "\u25CF New \u00B7 00:00:01");
  // The live tick has left the queue and put its own successor there.
  EXPECT_EQ(t.shell.timers.size(), 1u);
}

}  // namespace
}  // namespace norva
