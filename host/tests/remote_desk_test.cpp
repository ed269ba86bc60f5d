/*
 * Checks how remote calls are answered. List actions are numbered, held until the main page
 * listens, sent to it as events and answered later by number or by a timeout; window actions and
 * malformed calls are answered by the host itself. Replies are collected in the order they arrive,
 * which need not be the order of the calls.
 */
#include "lib/remote/remote_desk.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace norva {
namespace {

using nlohmann::json;

// The reply keeps a pointer to this object, so it has to outlive any request still waiting. An
// answer that is not JSON makes std::get throw, which fails the test.
struct Answers {
  std::vector<json> got;
  shell::Reply reply() {
    return [this](shell::Answer answer) { got.push_back(std::get<json>(answer)); };
  }
};

TEST(RemoteDesk, ListActionsWaitForTheMainPageThenGoToItInOrder) {
  fakes::FakeShell shell;
  auto& main = shell.add_window("main");
  RemoteDesk desk;
  Answers answers;
  desk.on_call(shell, {.action = "start", .args = {{"name", "Plan"}}}, answers.reply());
  desk.on_call(shell, {.action = "pause"}, answers.reply());
  EXPECT_TRUE(main.events.empty());
  desk.page_listening(shell);
  ASSERT_EQ(main.events.size(), 2u);
  EXPECT_EQ(main.events[0].first, "norva:remote");
  // The arguments are merged into the event beside `action` and the desk's own `id`; ids start at
  // 1 and follow the order of the calls, also for those held back.
  EXPECT_EQ(main.events[0].second, (json{{"action", "start"}, {"name", "Plan"}, {"id", 1}}));
  EXPECT_EQ(main.events[1].second, (json{{"action", "pause"}, {"id", 2}}));
  // Answers come back by id, in any order; a second answer for an id is passed over.
  desk.page_answered(2, "ok", "No timer is running.");
  desk.page_answered(1, "unknown", "No task today is named \"Plan\".");
  desk.page_answered(1, "ok", "late");
  ASSERT_EQ(answers.got.size(), 2u);
  // The pause, id 2, was answered first and so comes first here.
  EXPECT_EQ(answers.got[0], (json{{"outcome", "ok"}, {"message", "No timer is running."}}));
  EXPECT_EQ(answers.got[1]["outcome"], "unknown");
  // Listening already: the next request goes at once.
  desk.on_call(shell, {.action = "toggle"}, answers.reply());
  EXPECT_EQ(main.events.size(), 3u);
}

TEST(RemoteDesk, ARequestThePageNeverAnswersFailsWhenTheWaitRunsOut) {
  fakes::FakeShell shell;
  shell.add_window("main");
  RemoteDesk desk;
  Answers answers;
  desk.on_call(shell, {.action = "toggle"}, answers.reply());
  ASSERT_EQ(shell.timers.size(), 1u);
  EXPECT_EQ(shell.log.back(), "after(20000 ms)");
  // The timer is run by hand, without waiting. No page has ever listened in this test, so the wait
  // counts from the call and not from its delivery.
  shell.timers[0]();
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_EQ(answers.got[0]["outcome"], "failed");
  // The page's late answer finds nothing waiting.
  desk.page_answered(1, "ok", "late");
  EXPECT_EQ(answers.got.size(), 1u);
}

TEST(RemoteDesk, WindowActionsAreTheHostsAndBadCallsAreRefused) {
  fakes::FakeShell shell;
  auto& main = shell.add_window("main");
  shell.add_window("popup").visible = true;
  RemoteDesk desk;
  Answers answers;
  desk.on_call(shell, {.action = "open"}, answers.reply());
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(*shell.window("popup")->is_visible());
  // Refused in turn for a missing name, a name that is a number and an unknown action; these are
  // answers 1 to 3 in the loop below.
  desk.on_call(shell, {.action = "start"}, answers.reply());
  desk.on_call(shell, {.action = "add", .args = {{"name", 3}}}, answers.reply());
  desk.on_call(shell, {.action = "rm -rf"}, answers.reply());
  desk.on_call(shell, {.action = "quit"}, answers.reply());
  // All five are answered at once although no page is listening, so none of them waited in the
  // queue.
  ASSERT_EQ(answers.got.size(), 5u);
  EXPECT_EQ(answers.got[0]["outcome"], "ok");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(answers.got[i]["outcome"], "failed") << i;
  EXPECT_EQ(answers.got[4]["outcome"], "ok");
  EXPECT_EQ(shell.exit_status, 0);
  EXPECT_TRUE(main.events.empty());
}

}  // namespace
}  // namespace norva
