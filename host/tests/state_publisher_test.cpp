#include "lib/remote/state_publisher.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace norva {
namespace {

using nlohmann::json;

struct Published : ::testing::Test {
  std::int64_t now = 10'000;
  fakes::FakeShell shell;
  TrayClock clock{[this] { return now; }};
  StatePublisher publisher;
};

TEST_F(Published, TheStateAtStartThenAtEachReportAndEachSecondOnlyWhileATimerRuns) {
  publisher.start(shell, clock);
  ASSERT_EQ(shell.published.size(), 1u);
  EXPECT_EQ(shell.published[0], (json{{"running", nullptr}, {"todayMs", 0}}));
  EXPECT_TRUE(shell.timers.empty());

  clock.report(
      shell,
      {.running = RunningTask{"t", "Plan", 61'500}, .today_ms = 100'500, .today_counting = true});
  ASSERT_EQ(shell.published.size(), 2u);
  EXPECT_EQ(shell.published[1],
            (json{{"running", {{"id", "t"}, {"name", "Plan"}, {"focusMs", 61'000}}},
                  {"todayMs", 100'000}}));
  // The tray's clock ticks too; ours is the last timer asked for, at the next whole second.
  ASSERT_FALSE(shell.timers.empty());
  EXPECT_EQ(shell.log.back(), "after(500 ms)");
  now += 500;
  shell.timers.back()();
  ASSERT_EQ(shell.published.size(), 3u);
  EXPECT_EQ(shell.published[2]["running"]["focusMs"], 62'000);
  EXPECT_EQ(shell.published[2]["todayMs"], 101'000);
  EXPECT_EQ(shell.log.back(), "after(1000 ms)");

  // Paused: one state, and no more seconds; an older chain's tick does nothing.
  auto older_tick = shell.timers.back();
  clock.report(shell, {.today_ms = 101'000});
  const auto after_pause = shell.published.size();
  EXPECT_EQ(shell.published.back(), (json{{"running", nullptr}, {"todayMs", 101'000}}));
  const auto timers = shell.timers.size();
  now += 1000;
  older_tick();
  EXPECT_EQ(shell.published.size(), after_pause);
  EXPECT_EQ(shell.timers.size(), timers);
}

}  // namespace
}  // namespace norva
