/*
 * Sends command names with JSON arguments to the command handler and checks both the answer and
 * what happened to a fake shell. Most tests build a World, so a call passes through Calls to fake
 * windows and a fake tray, and the shell's log keeps their operations in order. An answer is JSON,
 * a CommandError or NotHandled; a command with nothing to report answers JSON null. The restore
 * notice test calls handle_command with its own RunState, because it has to change the notice
 * between calls. State carries over within a World, so cases that must not affect each other build
 * a fresh one.
 */
#include "lib/commands/commands.h"

#include <gtest/gtest.h>

#include "command_calls.h"
#include "fake_shell.h"

namespace norva {
namespace {

using Log = std::vector<std::string>;
using nlohmann::json;
using shell::CommandError;
using shell::CommandResult;
using shell::NotHandled;

// get_if gives a null pointer for a CommandError or NotHandled, so a refused or unknown command
// comes out false here instead of throwing.
bool answered_null(const CommandResult& result) {
  const auto* answer = std::get_if<json>(&result);
  return answer && answer->is_null();
}

// Members are initialised in the order they are declared. The shell has to stay first, because the
// windows and the tray are references it hands out and calls is built on it.
struct World {
  fakes::FakeShell shell;
  fakes::FakeWindow& main = shell.add_window("main");
  fakes::FakeWindow& popup = shell.add_window("popup");
  fakes::FakeTray& tray = shell.add_tray();
  test_calls::Calls calls{shell};
};

TEST(HandleCommand, NamesAreExactAndCaseSensitive) {
  // Near misses of real names: other case, a space at either end, a shortened name, one letter too
  // many, and no name at all. A lookup that trimmed, folded case or matched prefixes would accept
  // at least one of them.
  const char* others[] = {"Quit_app", "QUIT_APP",          "quit_app ",   " quit_app",
                          "quit",     "open_main_windows", "close_popup", "update_menu_bar_Title",
                          ""};
  for (const char* name : others) {
    World world;
    auto result = world.calls.call(name, json::object());
    EXPECT_TRUE(std::holds_alternative<NotHandled>(result)) << name;
    EXPECT_TRUE(world.shell.log.empty()) << name;
  }
  // An embedded NUL is part of the name, not its end.
  World world;
  using namespace std::string_view_literals;
  // The sv literal carries its length, nine characters with the NUL. Passed as a plain char
  // pointer it would stop at eight and become the real command.
  EXPECT_TRUE(std::holds_alternative<NotHandled>(world.calls.call("quit_app\0"sv, json::object())));
}

TEST(HandleCommand, QuitAppEndsWithZero) {
  World world;
  EXPECT_TRUE(answered_null(world.calls.call("quit_app", json::object())));
  // The fake records the status instead of ending the process, so the test can go on and read it.
  EXPECT_EQ(world.shell.exit_status, 0);
}

// The routine's order is tested with show_main_window itself.
TEST(HandleCommand, OpenMainWindowBringsMainForward) {
  World world;
  EXPECT_TRUE(answered_null(world.calls.call("open_main_window", json::object())));
  EXPECT_TRUE(world.main.visible);
}

TEST(HandleCommand, ClosePopupWindowHidesItVisibleOrNot) {
  for (bool visible : {true, false}) {
    World world;
    world.popup.visible = visible;
    EXPECT_TRUE(answered_null(world.calls.call("close_popup_window", json::object())));
    // The same single entry is expected in both rounds: the command asks for the hide without
    // looking first whether the popup is visible.
    EXPECT_EQ(world.shell.log, Log{"popup.hide"});
    EXPECT_FALSE(world.popup.visible);
  }
}

TEST(HandleCommand, TheTitleShowsUntilAnEmptyTitleTakesItAway) {
  World world;
  // The space after each group of hex escapes also ends the last one; a hex digit there would be
  // read as part of it.
  const std::string running = "\xE2\x97\x8F Write report \xC2\xB7 00:12:05";
  const std::string titles[] = {running, " ", running, ""};
  for (const std::string& title : titles) {
    EXPECT_TRUE(answered_null(world.calls.call("update_menu_bar_title", {{"title", title}})));
    EXPECT_EQ(world.tray.title, title);
    // Any title but the empty one says a timer runs: the running icon shows with it.
    EXPECT_EQ(world.tray.state.picture.has_value(), !title.empty()) << title;
  }
  // A title of one space is text too; nothing but the tray's title is touched.
  EXPECT_EQ(world.shell.log, (Log{"tray.title(" + running + ")", "tray.title( )",
                                  "tray.title(" + running + ")", "tray.title()"}));
}

// The pages' timer reaches the run's tray clock, which other host code reads; a running task
// comes whole or not at all.
TEST(HandleCommand, TimerStateIsKeptForTheHostAndShownInTheTray) {
  World world;
  // 725'400 ms is 725.4 s, or 12 minutes 5 seconds, which gives the 00:12:05 in the title below.
  // 3'000'000 ms is 50 minutes.
  const json running = {{"runningId", "t1"},
                        {"runningName", "Write report"},
                        {"runningFocusMs", 725'400},
                        {"todayFocusMs", 3'000'000},
                        {"todayCounting", true}};
  EXPECT_TRUE(answered_null(world.calls.call("update_timer_state", running)));
  const auto& state = world.calls.run.tray_clock.state();
  ASSERT_TRUE(state.running());
  EXPECT_EQ(state.report().running->id, "t1");
  // One reading of the clock serves both checks. Whole minutes are compared because the times may
  // have moved on since the call: 725 s stays at 12 until 780 s, and 3000 s stays at 50 until 3060
  // s.
  const auto now = world.calls.run.tray_clock.now();
  EXPECT_EQ(state.focus_seconds(now) / 60, 12);
  EXPECT_EQ(state.today_seconds(now) / 60, 50);
  EXPECT_EQ(world.tray.title, "\xE2\x97\x8F Write report \xC2\xB7 00:12:05");
  EXPECT_TRUE(world.tray.state.picture);

  const json none = {{"runningId", nullptr},
                     {"runningName", nullptr},
                     {"runningFocusMs", nullptr},
                     {"todayFocusMs", 3'000'000},
                     {"todayCounting", false}};
  EXPECT_TRUE(answered_null(world.calls.call("update_timer_state", none)));
  EXPECT_FALSE(world.calls.run.tray_clock.state().running());
  EXPECT_EQ(world.tray.title, "");

  // Each round leaves two of the three running fields in place and makes one null. All three null,
  // as above, is a valid report; a mix is not.
  for (const char* left_out : {"runningId", "runningName", "runningFocusMs"}) {
    json half = running;
    half[left_out] = nullptr;
    auto result = world.calls.call("update_timer_state", half);
    const auto* error = std::get_if<CommandError>(&result);
    ASSERT_NE(error, nullptr) << left_out;
    EXPECT_NE(error->message.find("update_timer_state"), std::string::npos) << error->message;
  }
  // The last accepted report said that nothing runs, so a half report that had been taken in would
  // show up here as a running task.
  EXPECT_FALSE(world.calls.run.tray_clock.state().running()) << "a refused call changes nothing";
}

TEST(HandleCommand, TitleArgumentMustBeAString) {
  // No argument, a number, null, a string wrapped in an array, and a key in the wrong case. Null
  // is no way to clear the title; the empty string is.
  const json bad_args[] = {json::object(),
                           {{"title", 5}},
                           {{"title", nullptr}},
                           {{"title", json::array({"a"})}},
                           {{"Title", "x"}}};
  for (const auto& args : bad_args) {
    World world;
    auto result = world.calls.call("update_menu_bar_title", args);
    const auto* error = std::get_if<CommandError>(&result);
    ASSERT_NE(error, nullptr) << args.dump();
    EXPECT_NE(error->message.find("title"), std::string::npos) << error->message;
    EXPECT_NE(error->message.find("update_menu_bar_title"), std::string::npos) << error->message;
    EXPECT_TRUE(world.shell.log.empty()) << args.dump();
  }
}

TEST(HandleCommand, ExtraArgumentsAreNotLookedAt) {
  World world;
  EXPECT_TRUE(
      answered_null(world.calls.call("update_menu_bar_title", {{"title", "x"}, {"other", 1}})));
  EXPECT_TRUE(answered_null(world.calls.call("close_popup_window", {{"x", 1}})));
}

TEST(HandleCommand, MissingWindowsAndTrayStillAnswerNull) {
  fakes::FakeShell shell;  // no windows, no tray item
  test_calls::Calls calls{shell};
  for (const char* name : {"open_main_window", "close_popup_window"}) {
    EXPECT_TRUE(answered_null(calls.call(name, json::object()))) << name;
  }
  EXPECT_TRUE(answered_null(calls.call("update_menu_bar_title", {{"title", "x"}})));
  EXPECT_TRUE(answered_null(calls.call("update_menu_bar_title", {{"title", ""}})));
  EXPECT_TRUE(shell.log.empty());
}

TEST(HandleCommand, FailingWindowOperationsStillAnswerNull) {
  World world;
  // A failing window still logs what it was asked to do, so the log below shows attempts, not
  // successes: a failed hide of the popup does not keep main from being shown and focused.
  world.main.fail = true;
  world.popup.fail = true;
  EXPECT_TRUE(answered_null(world.calls.call("open_main_window", json::object())));
  EXPECT_EQ(world.shell.log, (Log{"popup.hide", "main.show", "main.focus"}));
}

// The main window asks on every load; only the first ask after a restore hears of it, and the
// run's other commands go through as before.
TEST(HandleCommand, TakeRestoreNoticeAnswersOnceAfterARestore) {
  World world;
  RestoreNotice notice;
  StartUp start_up(true);
  // The notice is set after run is built and the calls must still see it, so both objects are
  // declared before run and live as long as it does.
  RunState run{notice, start_up};
  EXPECT_TRUE(answered_null(
      handle_command(world.shell, "main", "take_restore_notice", json::object(), run)));
  notice.set(1'700'000'000'000);
  auto first = handle_command(world.shell, "main", "take_restore_notice", json::object(), run);
  ASSERT_TRUE(std::holds_alternative<json>(first));
  EXPECT_EQ(std::get<json>(first), (json{{"restoredFrom", 1'700'000'000'000}}));
  EXPECT_TRUE(answered_null(
      handle_command(world.shell, "main", "take_restore_notice", json::object(), run)));

  // Whether the start copy holds the list: no until the data folder says so.
  const auto kept = [&] {
    return std::get<json>(handle_command(world.shell, "main", "get_start_copy", {}, run));
  };
  EXPECT_EQ(kept(), (json{{"kept", false}}));
  // The kept flag is separate from the notice, which has already been taken by now.
  notice.set_kept(true);
  EXPECT_EQ(kept(), (json{{"kept", true}}));

  EXPECT_TRUE(
      answered_null(handle_command(world.shell, "main", "open_main_window", json::object(), run)));
  // Only open_main_window left entries, so asking for the notice or the start copy touched no
  // window.
  EXPECT_EQ(world.shell.log, (Log{"popup.hide", "main.show", "main.focus"}));
}

}  // namespace
}  // namespace norva
