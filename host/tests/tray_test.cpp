/*
 * Checks what tray clicks and menu ids do to the windows, through a fake shell that logs its
 * calls. A primary click toggles the popup by the icon's rectangle; menu ids bring up the main
 * window, send it to a settings section or quit. An unknown id must leave no trace in the log.
 */
#include "lib/tray/tray.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace norva {
namespace {

using shell::MouseButton;

// The references point into `shell`, which is declared first so that it exists when the windows
// are added. GoogleTest builds a new fixture for each test, so no log or window state carries
// over.
class TrayHandlers : public testing::Test {
 protected:
  fakes::FakeShell shell;
  fakes::FakeWindow& main_window = shell.add_window("main");
  fakes::FakeWindow& popup = shell.add_window("popup");
};

TEST_F(TrayHandlers, OnlyThePrimaryButtonTogglesThePopup) {
  const shell::IconRect rect{900, 0, 24, 24, true};
  for (MouseButton other : {MouseButton::Right, MouseButton::Middle}) {
    handle_tray_click(shell, {other, rect});
  }
  EXPECT_TRUE(shell.log.empty());

  handle_tray_click(shell, {MouseButton::Left, rect});
  EXPECT_TRUE(popup.visible);
  ASSERT_TRUE(popup.position);
  // 160 px left of the icon's centre, which is at 900 + 12 = 912.
  EXPECT_EQ(popup.position->x, 752);
  handle_tray_click(shell, {MouseButton::Left, rect});
  EXPECT_FALSE(popup.visible);
}

// The routine's order is tested with show_main_window itself.
TEST_F(TrayHandlers, OpenBringsMainForward) {
  handle_menu_event(shell, "open");
  EXPECT_TRUE(main_window.visible);
}

TEST_F(TrayHandlers, ExportAndImportOpenMainAtTheSettingsDataSection) {
  for (const char* action : {"export", "import"}) {
    // Both actions share one shell, so without clearing, the second pass would also see the first
    // one's entries.
    shell.log.clear();
    main_window.events.clear();
    popup.visible = true;
    handle_menu_event(shell, action);
    EXPECT_FALSE(popup.visible);
    // The order matters: the popup goes first, and the event is sent once main is shown and
    // focused.
    EXPECT_EQ(shell.log,
              (std::vector<std::string>{"popup.hide", "main.show", "main.focus", "main.event"}));
    ASSERT_EQ(main_window.events.size(), 1u);
    EXPECT_EQ(main_window.events[0].first, "norva:open-settings");
    // The menu id is passed on as the action, so the page can tell export from import.
    EXPECT_EQ(main_window.events[0].second,
              (nlohmann::json{{"section", "data"}, {"action", action}}));
  }
}

TEST_F(TrayHandlers, QuitEndsWithStatusZero) {
  handle_menu_event(shell, "quit");
  EXPECT_EQ(shell.exit_status, 0);
}

TEST_F(TrayHandlers, OtherIdsDoNothing) {
  // Ids match whole and by exact case: a capital, a trailing space or a longer name that begins
  // with a real id is not accepted.
  for (const char* id : {"", "Open", "quit ", "open_main_window", "Export", "export_file"}) {
    handle_menu_event(shell, id);
  }
  EXPECT_TRUE(shell.log.empty());
}

}  // namespace
}  // namespace norva
