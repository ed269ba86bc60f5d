/*
 * Follows accelerator texts from parsing to the key press. `parse` gives a text one fixed spelling
 * or a refusal; `apply` asks the shell to grab the accepted keys and reports a state for `toggle`
 * and for `popup`; a later press goes through the RemoteDesk handed to `apply`. The fake shell
 * records what it was asked to grab, so the report can be compared with the request itself.
 */
#include "lib/remote/global_keys.h"

#include <gtest/gtest.h>

#include "fake_shell.h"
#include "lib/remote/remote_desk.h"

namespace norva {
namespace {

using nlohmann::json;

TEST(GlobalKeys, AcceleratorsAreWrittenOneWayOrRefused) {
  struct Case {
    std::string_view text;
    std::string_view written;  // empty: refused
  };
  // The prefix adds 7 bytes to max_bytes letters, so the text as a whole is over the limit
  // although no other rule is tested by it.
  const std::string too_long = "<Super>" + std::string(global_keys::max_bytes, 'a');
  const Case cases[] = {
      {"<Super><Alt>t", "<Alt><Super>t"},
      {"<Alt><Super>T", "<Alt><Super>t"},
      {"<super><ALT>p", "<Alt><Super>p"},
      {"<Ctrl><Shift>F5", "<Shift><Control>F5"},
      {"<Primary>space", "<Control>space"},
      {"<Mod1><Mod1>Return", "<Alt>Return"},
      {"<Hyper>KP_Enter", "<Hyper>KP_Enter"},
      {"<Meta>a", "<Meta>a"},
      // A bare key, or one with Shift alone, would be taken from every program's typing.
      {"t", ""},
      {"<Shift>t", ""},
      {"", ""},
      {"<Super><Alt>", ""},
      {"<Super", ""},
      {"<Fn>t", ""},
      {"<Super>t t", ""},
      {"<Super>-", ""},
      {"<Super>t\n", ""},
      {too_long, ""},
  };
  for (const auto& c : cases) {
    const auto parsed = global_keys::parse(c.text);
    if (c.written.empty()) {
      ASSERT_TRUE(std::holds_alternative<global_keys::Refusal>(parsed)) << c.text;
      EXPECT_FALSE(std::get<global_keys::Refusal>(parsed).message.empty()) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<global_keys::Accelerator>(parsed)) << c.text;
      EXPECT_EQ(std::get<global_keys::Accelerator>(parsed).text, c.written) << c.text;
    }
  }
}

TEST(GlobalKeys, OnKeysAreGrabbedAndEachAnswerSaysHowItWent) {
  fakes::FakeShell shell;
  RemoteDesk desk;
  // Given in the parsed spelling, while `apply` below receives `<Super><Alt>p`: the shell is asked
  // with the parsed text.
  shell.taken_key = "<Alt><Super>p";
  auto answer = global_keys::apply(shell, desk, "<Super><Alt>t", "<Super><Alt>p");
  EXPECT_EQ(answer["available"], true);
  EXPECT_EQ(answer["toggle"]["state"], "grabbed");
  EXPECT_EQ(answer["popup"]["state"], "taken");
  EXPECT_EQ(answer["popup"]["message"], "That key is taken by another program.");
  // The taken key is in the list too: whether a key is free is known only from the shell's answer.
  ASSERT_EQ(shell.grabbed.size(), 2u);
  EXPECT_EQ(shell.grabbed[0].action, "toggle");
  EXPECT_EQ(shell.grabbed[1].action, "show-popup");

  // Off, invalid, and the same key twice: only what can be grabbed is asked for.
  answer = global_keys::apply(shell, desk, std::nullopt, "p");
  EXPECT_EQ(answer["toggle"]["state"], "off");
  EXPECT_EQ(answer["popup"]["state"], "invalid");
  // The list reflects this call alone; the two keys of the first call are gone.
  EXPECT_TRUE(shell.grabbed.empty());
  // Both texts parse to `<Alt><Super>t`. The toggle keeps the key and the popup's is refused, so
  // one grab is requested.
  answer = global_keys::apply(shell, desk, "<Alt><Super>t", "<Super><Alt>T");
  EXPECT_EQ(answer["toggle"]["state"], "grabbed");
  EXPECT_EQ(answer["popup"]["state"], "invalid");
  EXPECT_EQ(shell.grabbed.size(), 1u);
}

TEST(GlobalKeys, APressTakesTheCommandLinesPath) {
  fakes::FakeShell shell;
  auto& main = shell.add_window("main");
  auto& popup = shell.add_window("popup");
  RemoteDesk desk;
  // Until the page listens, the desk holds list actions back, and the toggle would not be in
  // main.events after the press.
  desk.page_listening(shell);
  global_keys::apply(shell, desk, "<Super><Alt>t", "<Super><Alt>p");
  shell.press("toggle");
  ASSERT_EQ(main.events.size(), 1u);
  EXPECT_EQ(main.events[0].first, "norva:remote");
  EXPECT_EQ(main.events[0].second["action"], "toggle");
  shell.press("show-popup");
  EXPECT_TRUE(popup.visible);
}

TEST(GlobalKeys, WithoutKeysOnThisDisplayNoneIsOn) {
  fakes::FakeShell shell;
  shell.global_keys_available = false;
  RemoteDesk desk;
  // `Alt` without brackets is no modifier, so it is still reported invalid where nothing can be
  // grabbed; the well-formed key is merely off.
  const auto answer = global_keys::apply(shell, desk, "<Super><Alt>t", "Alt");
  EXPECT_EQ(answer["available"], false);
  EXPECT_EQ(answer["toggle"]["state"], "off");
  EXPECT_EQ(answer["popup"]["state"], "invalid");
}

}  // namespace
}  // namespace norva
