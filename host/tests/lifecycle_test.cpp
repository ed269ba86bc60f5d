/*
 * Checks how the host reacts to window events, opens the main window, exits and sets up its tray
 * item. The routines reach windows by label through the shell, and the fake shell logs the calls
 * in order, so most tests compare whole logs: a missing, extra or reordered step fails them. The
 * tray item's callbacks are taken from the recorded spec and called directly, which joins the menu
 * and click paths to the same window routines.
 */
#include "lib/start/lifecycle.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace norva {
namespace {

using Log = std::vector<std::string>;
using shell::WindowEvent;
using shell::WindowEventKind;

TEST(HandleWindowEvent, CloseOfEitherWindowHidesAndCancels) {
  for (const std::string label : {"main", "popup"}) {
    fakes::FakeShell shell;
    shell.add_window("main").visible = true;
    shell.add_window("popup").visible = true;
    bool cancelled = false;
    // Cancelling is the handler's own call back into the event; the flag shows that it was made,
    // since hiding alone would not stop the close.
    WindowEvent event{.kind = WindowEventKind::CloseRequested,
                      .prevent_close = [&] { cancelled = true; }};
    handle_window_event(shell, label, event);
    EXPECT_TRUE(cancelled) << label;
    // The whole log is one entry, so closing one window leaves the other, also visible here,
    // untouched.
    EXPECT_EQ(shell.log, Log{label + ".hide"});
  }
}

TEST(HandleWindowEvent, CloseOfMainIsCancelledEvenWhenHidingFails) {
  fakes::FakeShell shell;
  // With `fail` set the window's calls report failure. The cancellation must not depend on hiding,
  // or a failed hide would let the close go ahead.
  shell.add_window("main").fail = true;
  bool cancelled = false;
  WindowEvent event{.kind = WindowEventKind::CloseRequested,
                    .prevent_close = [&] { cancelled = true; }};
  handle_window_event(shell, "main", event);
  EXPECT_TRUE(cancelled);
}

TEST(HandleWindowEvent, FocusLossOfPopupHidesIt) {
  fakes::FakeShell shell;
  shell.add_window("popup").visible = true;
  // No prevent_close is given: losing focus has nothing to cancel, so this path has to work
  // without it.
  WindowEvent event{.kind = WindowEventKind::Focused, .focused = false};
  handle_window_event(shell, "popup", event);
  EXPECT_EQ(shell.log, Log{"popup.hide"});
}

TEST(HandleWindowEvent, OtherEventsAndWindowsChangeNothing) {
  struct Case {
    const char* label;
    WindowEventKind kind;
    bool focused;
  };
  // Neither a near miss in the label nor the wrong event for a known label may act. `main ` with
  // its trailing space shows that labels are compared exactly, without trimming.
  const Case cases[] = {
      {"popup", WindowEventKind::Focused, true},         // popup gaining focus
      {"main", WindowEventKind::Focused, false},         // main losing focus
      {"Main", WindowEventKind::CloseRequested, false},  // labels are case-sensitive
      {"Popup", WindowEventKind::Focused, false},
      {"Popup", WindowEventKind::CloseRequested, false},
      {"main ", WindowEventKind::CloseRequested, false},
  };
  for (const auto& c : cases) {
    fakes::FakeShell shell;
    shell.add_window("main").visible = true;
    shell.add_window("popup").visible = true;
    bool cancelled = false;
    WindowEvent event{
        .kind = c.kind, .focused = c.focused, .prevent_close = [&] { cancelled = true; }};
    handle_window_event(shell, c.label, event);
    EXPECT_TRUE(shell.log.empty()) << c.label;
    EXPECT_FALSE(cancelled) << c.label;
  }
}

TEST(HandleWindowEvent, MissingWindowsArePassedOver) {
  fakes::FakeShell shell;
  bool cancelled = false;
  WindowEvent close{.kind = WindowEventKind::CloseRequested,
                    .prevent_close = [&] { cancelled = true; }};
  // The close is cancelled even though there is no window to hide; the label decides that, not the
  // lookup.
  handle_window_event(shell, "main", close);
  WindowEvent blur{.kind = WindowEventKind::Focused, .focused = false};
  handle_window_event(shell, "popup", blur);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(shell.log.empty());
}

TEST(ShowMainWindow, HidesPopupThenShowsAndFocusesMain) {
  fakes::FakeShell shell;
  shell.add_window("main");
  shell.add_window("popup").visible = true;
  show_main_window(shell);
  // The popup goes first and focus comes last, so that main is already on screen when it is given
  // the focus.
  EXPECT_EQ(shell.log, (Log{"popup.hide", "main.show", "main.focus"}));
  EXPECT_TRUE(shell.window("main")->is_visible().value());
  EXPECT_FALSE(shell.window("popup")->is_visible().value());
}

TEST(ShowMainWindow, GoesOnAfterFailuresAndSkipsMissingWindows) {
  {
    fakes::FakeShell shell;
    shell.add_window("main").fail = true;
    shell.add_window("popup").fail = true;
    show_main_window(shell);
    // The fake logs a call before it fails, so three entries mean that all three steps were tried
    // despite the errors.
    EXPECT_EQ(shell.log, (Log{"popup.hide", "main.show", "main.focus"}));
  }
  {
    fakes::FakeShell shell;
    shell.add_window("main");
    show_main_window(shell);
    EXPECT_EQ(shell.log, (Log{"main.show", "main.focus"}));
  }
  {
    fakes::FakeShell shell;
    shell.add_window("popup");
    show_main_window(shell);
    // The popup is hidden even when there is no main window to put in its place.
    EXPECT_EQ(shell.log, Log{"popup.hide"});
  }
}

TEST(ExitApplication, EndsTheLoopWithZero) {
  fakes::FakeShell shell;
  exit_application(shell);
  EXPECT_EQ(shell.exit_status, 0);
}

TEST(ExitApplication, EndsAtOnceWithZeroWhenTheLoopCannotBeAsked) {
  fakes::FakeShell shell;
  // The shell refuses to end its loop, which leaves exit_now as the only way out. The fake throws
  // from it, because the real call would end the process and with it the test.
  shell.exit_accepted = false;
  try {
    exit_application(shell);
    FAIL() << "exit_now was not called";
  } catch (const fakes::FakeShell::ExitNow& exit) {
    EXPECT_EQ(exit.status, 0);
  }
}

TEST(SetupHost, MakesTheTrayItem) {
  fakes::FakeShell shell;
  // An empty optional means success; a value is the error that setting up the tray gave.
  EXPECT_FALSE(setup_host(shell).has_value());
  EXPECT_EQ(shell.log, (Log{"create_tray"}));
  ASSERT_TRUE(shell.created_spec.has_value());
  const auto& item_spec = *shell.created_spec;
  EXPECT_EQ(item_spec.id, "main-tray");
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& entry : item_spec.menu) entries.emplace_back(entry.id, entry.text);
  // Ids and texts are compared as one ordered list, so moving an entry in the menu fails here as
  // well as renaming it.
  EXPECT_EQ(entries, (decltype(entries){{"open", "Open Norva"},
                                        {"export", "Export…"},
                                        {"import", "Import…"},
                                        {"start-at-login", "Start at login"},
                                        {"quit", "Quit"}}));
  // The stopwatch, also as a symbolic icon that panels loading icons by name can recolour.
  ASSERT_TRUE(item_spec.icon.has_value());
  EXPECT_EQ(item_spec.icon->pixels.width, 64u);
  EXPECT_EQ(item_spec.icon->symbolic_name, "norva-symbolic");
  EXPECT_NE(item_spec.icon->symbolic_svg.find("<svg"), std::string::npos);
  ASSERT_TRUE(item_spec.on_menu && item_spec.on_click);
  // The menu's entries reach the shared routines.
  shell.add_window("main");
  shell.log.clear();
  item_spec.on_menu("open");
  EXPECT_EQ(shell.log, (Log{"main.show", "main.focus"}));
  item_spec.on_menu("quit");
  EXPECT_EQ(shell.exit_status, 0);
  // A primary click toggles the popup.
  shell.add_window("popup");
  shell.log.clear();
  // The rectangle is the icon's place on screen, from which the popup's position is worked out
  // before it is shown.
  item_spec.on_click({shell::MouseButton::Left, {900, 0, 24, 24, true}});
  EXPECT_EQ(shell.log, (Log{"popup.load_page", "popup.move", "popup.show", "popup.focus"}));
}

TEST(SetupHost, ReturnsTheTrayError) {
  fakes::FakeShell shell;
  shell.tray_error = shell::Error{"no tray"};
  auto error = setup_host(shell);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "no tray");
}

// Without a tray, a hidden main window has nothing on screen to come back from: the first close
// says how; with a tray (or where the backend cannot tell) closing is silent.
TEST(HandleWindowEvent, ClosingMainWithoutATraySaysOnceHowToReopen) {
  struct Case {
    std::optional<bool> tray_host;
    std::string label;
    // Two closes tell "once" from "at each close": the expected 1 would otherwise be 2.
    std::size_t notices_after_two_closes;
  };
  for (const auto& [tray_host, label, notices] :
       {Case{false, "main", 1}, Case{true, "main", 0}, Case{std::nullopt, "main", 0},
        Case{false, "popup", 0}}) {
    // Whether the hint has been given is kept outside the shell, so a new FakeShell does not clear
    // it. A hint used up by an earlier test would turn the first case's 1 into 0.
    reset_reopen_hint_for_tests();
    fakes::FakeShell shell;
    shell.tray_host = tray_host;
    shell.add_window(label).visible = true;
    for (int close = 0; close < 2; ++close) {
      WindowEvent event{.kind = WindowEventKind::CloseRequested, .prevent_close = [] {}};
      handle_window_event(shell, label, event);
    }
    // A visibility that cannot be read counts as visible here, so it fails the check instead of
    // passing as hidden.
    EXPECT_FALSE(shell.window(label)->is_visible().value_or(true)) << label;
    // In the failure text an unknown tray prints like a present one, as both expect silence.
    ASSERT_EQ(shell.notices.size(), notices) << label << " tray " << tray_host.value_or(true);
    // Nothing that would take the focus.
    EXPECT_TRUE(shell.alerts.empty());
    if (notices == 0) continue;
    EXPECT_NE(shell.notices[0].find("norva open"), std::string::npos);
  }
}

}  // namespace
}  // namespace norva
