/*
 * Drives AwayWatch by hand: a fake source supplies the clock and idle time, and the test calls the
 * watch's own event callbacks for polls, sleep and lock. Most tests go through World, which
 * attaches the source; the timer is then started and times are fed in, oldest first. What the
 * watch does shows up in the fake shell's log, in the main window's events and in the poll periods
 * the source was asked for. The last test leaves the watch aside and sends the threshold command
 * through the dispatcher.
 */
#include "lib/away/away.h"

#include <gtest/gtest.h>

#include "command_calls.h"
#include "fake_shell.h"

namespace norva {
namespace {

using Log = std::vector<std::string>;
using nlohmann::json;
using std::chrono::milliseconds;

// Readings the test sets; every poll period asked for is kept.
class FakeAwaySource final : public shell::AwaySource {
 public:
  shell::Instant now() const override { return clock; }
  // Answers before it returns, so what a tick leads to is settled when the tick ends and no test
  // has to wait.
  void query_idle(std::function<void(shell::IdleTime, shell::Instant)> answer) override {
    answer(idle, clock);
  }
  bool sleep_signals() const override { return true; }
  void set_tick_period(milliseconds period) override { periods.push_back(period); }

  shell::Instant clock;
  shell::IdleTime idle;
  std::vector<milliseconds> periods;
};

// Both clocks move together from a fixed start: at(400) is 1'700'000'400'000 on the wall and
// 400'000 on the monotonic clock.
shell::Instant at(std::int64_t seconds) {
  return {.wall_ms = 1'700'000'000'000 + seconds * 1000, .monotonic_ms = seconds * 1000};
}

struct World {
  fakes::FakeShell shell;
  fakes::FakeWindow& main = shell.add_window("main");
  fakes::FakeWindow& popup = shell.add_window("popup");
  FakeAwaySource source;
  // Member order matters: the watch is built after the shell it refers to and destroyed before the
  // source it was given a pointer to.
  AwayWatch watch{shell, AwayTiming{}};
  shell::AwayEvents events = watch.events();

  World() { watch.attach(&source); }
  // A poll at `seconds` that reads `idle_seconds`.
  void poll(std::int64_t seconds, std::uint64_t idle_seconds) {
    // The readings are set before the tick, since query_idle hands back whatever they hold when it
    // is called.
    source.clock = at(seconds);
    source.idle = idle_seconds * 1000;
    events.tick(at(seconds));
  }
};

TEST(AwayWatch, ShowsAndFocusesMainThenTellsItsPageOnce) {
  World world;
  world.popup.visible = true;
  world.watch.set_timer_running(true);
  world.poll(400, 400);
  // 400 idle seconds at 400 put the last input at 0, and so do 1000 at 1000: one absence, still
  // going on, so nothing is shown yet.
  world.poll(1000, 1000);
  EXPECT_TRUE(world.shell.log.empty());
  // One idle second at 1201 puts the return at 1200, which is the 1'200'000 ms added to the base
  // below.
  world.poll(1201, 1);
  EXPECT_EQ(world.shell.log, (Log{"popup.hide", "main.show", "main.focus", "main.event"}));
  ASSERT_EQ(world.main.events.size(), 1u);
  const auto& [name, detail] = world.main.events[0];
  EXPECT_EQ(name, "norva:away");
  const std::int64_t base = 1'700'000'000'000;
  EXPECT_EQ(
      detail,
      (json{
          {"id", detail["id"]}, {"since", base}, {"until", base + 1'200'000}, {"reason", "idle"}}));
  // The expected value above borrows the id from the event itself, so the id needs its own check.
  EXPECT_TRUE(detail["id"].is_string() && !detail["id"].get<std::string>().empty());
  // Further polls while the user is back say nothing more.
  world.poll(1215, 2);
  EXPECT_EQ(world.main.events.size(), 1u);
}

TEST(AwayWatch, PollsOnlyWhileATimerRunsAndOftenWhileTheUserIsAway) {
  World world;
  world.watch.set_timer_running(true);
  world.poll(400, 400);
  world.poll(401, 0);
  world.watch.set_timer_running(false);
  // In order: the timer starts, the poll at 400 finds the user away, the poll at 401 finds them
  // back, the timer stops.
  EXPECT_EQ(world.source.periods,
            (std::vector<milliseconds>{milliseconds{15'000}, milliseconds{1'000},
                                       milliseconds{15'000}, milliseconds{0}}));
  world.watch.set_timer_running(true);
  world.watch.set_threshold(0);
  // A threshold of 0 stops the polling even though the timer still runs.
  EXPECT_EQ(world.source.periods.back(), milliseconds{0});
}

TEST(AwayWatch, SleepAndLockSignalsReachThePage) {
  World world;
  world.watch.set_timer_running(true);
  world.events.sleep(true, at(100), 2'000);
  world.events.sleep(false, at(4000), 0);
  world.events.lock(true, at(5000), 1'000);
  world.events.lock(false, at(5400), 0);
  ASSERT_EQ(world.main.events.size(), 2u);
  EXPECT_EQ(world.main.events[0].second["reason"], "sleep");
  EXPECT_EQ(world.main.events[1].second["reason"], "locked");
  EXPECT_NE(world.main.events[0].second["id"], world.main.events[1].second["id"]);
}

TEST(AwayWatch, AnAbsenceWithoutAMainWindowIsNotLostSilently) {
  fakes::FakeShell shell;  // no windows
  FakeAwaySource source;
  AwayWatch watch{shell, AwayTiming{}};
  auto events = watch.events();
  watch.attach(&source);
  watch.set_timer_running(true);
  testing::internal::CaptureStderr();
  // No idle reading comes with either signal; the lock and unlock alone make the absence.
  events.lock(true, at(0), std::nullopt);
  events.lock(false, at(600), std::nullopt);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not told of an absence"),
            std::string::npos);
}

TEST(SetAwayThreshold, TakesTheOfferedMinutesOnly) {
  fakes::FakeShell shell;
  test_calls::Calls calls{shell};
  for (int minutes : {0, 5, 10, 15, 30}) {
    auto result = calls.call("set_away_threshold", {{"minutes", minutes}});
    const auto* answer = std::get_if<json>(&result);
    ASSERT_NE(answer, nullptr) << minutes;
    EXPECT_TRUE(answer->is_null());
  }
  // Nothing is converted or rounded: 5.5, "5" and true are refused, and so is the key in another
  // case.
  const json refused[] = {json::object(),      {{"minutes", 7}},   {{"minutes", -5}},
                          {{"minutes", 5.5}},  {{"minutes", "5"}}, {{"minutes", nullptr}},
                          {{"minutes", true}}, {{"Minutes", 5}},   {{"minutes", 300}}};
  for (const auto& args : refused) {
    auto result = calls.call("set_away_threshold", args);
    const auto* error = std::get_if<shell::CommandError>(&result);
    ASSERT_NE(error, nullptr) << args.dump();
    EXPECT_NE(error->message.find("minutes"), std::string::npos) << error->message;
    EXPECT_NE(error->message.find("set_away_threshold"), std::string::npos) << error->message;
  }
  EXPECT_TRUE(shell.log.empty());
  // The loop left the threshold at 30 minutes, its last accepted value; this sets the default
  // again for whatever runs later in the process.
  calls.call("set_away_threshold", {{"minutes", default_away_threshold}});
}

}  // namespace
}  // namespace norva
