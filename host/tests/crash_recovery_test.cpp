#include "lib/start/crash_recovery.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace norva {
namespace {

using namespace std::chrono_literals;
using Clock = ReloadLimit::Clock;

TEST(ReloadLimit, AllowsThreeWithinAnyMinute) {
  ReloadLimit limit(3, 1min);
  const Clock::time_point t0{};
  // Times in seconds from t0 and whether a reload then is allowed.
  const std::pair<int, bool> steps[] = {
      {0, true},   {10, true}, {20, true}, {30, false},  // the fourth within a minute
      {59, false}, {60, true},                           // the first has left the window
      {61, false}, {70, true}, {80, true}, {200, true},
  };
  for (auto [second, allowed] : steps) {
    EXPECT_EQ(limit.allow(t0 + std::chrono::seconds(second)), allowed) << "at " << second << " s";
  }
}

class Recovery : public testing::Test {
 protected:
  Clock::time_point now{};
  CrashRecovery recovery{[this] { return now; }};
  fakes::FakeShell shell;
};

TEST_F(Recovery, ReloadsEachWindowThreeTimesAMinuteThenOffersARestartOnce) {
  // One crash of the shared web process reaches both windows.
  for (int crash = 0; crash < 3; ++crash) {
    EXPECT_TRUE(recovery.on_web_process_ended(shell, "main"));
    EXPECT_TRUE(recovery.on_web_process_ended(shell, "popup"));
    now += 5s;
  }
  EXPECT_TRUE(shell.alerts.empty());
  EXPECT_FALSE(recovery.on_web_process_ended(shell, "main"));
  EXPECT_FALSE(recovery.on_web_process_ended(shell, "popup"));
  ASSERT_EQ(shell.alerts.size(), 1u);
  const auto& alert = shell.alerts.front();
  EXPECT_EQ(alert.title, "Norva stopped working");
  ASSERT_EQ(alert.actions.size(), 2u);
  EXPECT_EQ(alert.actions.back().text, "Restart Norva");
  EXPECT_EQ(alert.actions.back().id, "restart");
}

TEST_F(Recovery, RestartRunsTheProgramAgainAndSaysWhenItCannot) {
  for (int crash = 0; crash < 4; ++crash) recovery.on_web_process_ended(shell, "main");
  ASSERT_EQ(shell.alerts.size(), 1u);
  shell.alerts.front().on_action("restart");
  // The fake cannot replace the process: the failure is shown, with quitting as the way out.
  ASSERT_EQ(shell.alerts.size(), 2u);
  EXPECT_EQ(shell.alerts.back().detail, "restart is not possible here");
  shell.alerts.back().on_action("quit");
  EXPECT_EQ(shell.log, (std::vector<std::string>{"alert(Norva stopped working)", "restart",
                                                 "alert(Norva cannot restart)", "exit(0)"}));
}

TEST_F(Recovery, QuitEndsTheProgramAndClosingLeavesIt) {
  for (int crash = 0; crash < 4; ++crash) recovery.on_web_process_ended(shell, "main");
  shell.alerts.front().on_action("");
  EXPECT_FALSE(shell.exit_status);
  shell.alerts.front().on_action("quit");
  EXPECT_EQ(shell.exit_status, 0);
}

}  // namespace
}  // namespace norva
