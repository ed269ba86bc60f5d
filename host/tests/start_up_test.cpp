#include "lib/start/start_up.h"

#include <gtest/gtest.h>

#include "fake_shell.h"
#include "lib/commands/commands.h"
#include "lib/config.h"

namespace norva {
namespace {

using Log = std::vector<std::string>;
using nlohmann::json;

struct World {
  fakes::FakeShell shell;
  fakes::FakeWindow& main = shell.add_window("main");
  fakes::FakeWindow& popup = shell.add_window("popup");
};

// The page of `window` says it has drawn, through the command the page calls.
shell::CommandResult drawn(StartUp& start_up, World& world, std::string_view window,
                           const json& args = json::object()) {
  RestoreNotice notice;
  RunState run{notice, start_up};
  return handle_command(world.shell, window, "page_drawn", args, run);
}

TEST(StartUp, TheShellCreatesMainHiddenAndLeavesThePopupsPageForLater) {
  const auto windows = StartUp::windows();
  ASSERT_EQ(windows.size(), config::windows.size());
  for (const auto& window : windows) {
    EXPECT_FALSE(window.visible) << window.label;
    EXPECT_EQ(window.load_at_start, window.label != config::popup_window) << window.label;
    // Only the popup waits hidden for a click that must be answered at once.
    EXPECT_EQ(window.drawn_while_hidden, window.label == config::popup_window) << window.label;
  }
}

// Main appears once, with its page's colour behind it, when its page says it has drawn;
// only then does the popup's page start loading.
TEST(StartUp, MainAppearsWhenItsPageHasDrawnThenThePopupLoads) {
  World world;
  StartUp start_up(true);
  start_up.begin(world.shell);
  EXPECT_EQ(world.shell.log, Log{"after(5000 ms)"});

  world.shell.log.clear();
  const auto answer = drawn(start_up, world, "main", {{"background", "#0A0a0b"}});
  ASSERT_TRUE(std::holds_alternative<json>(answer));
  EXPECT_TRUE(std::get<json>(answer).is_null());
  EXPECT_EQ(world.shell.log, (Log{"main.background", "main.first_view_drawn", "main.show",
                                  "main.focus", "popup.load_page"}));
  EXPECT_EQ(world.main.background, (shell::Rgb{0x0a, 0x0a, 0x0b}));

  // Later reports (a change of theme, a page loaded again) only change the colour, and the
  // fallback that fires afterwards does nothing: the user may have closed main meanwhile.
  world.main.visible = false;
  world.shell.log.clear();
  drawn(start_up, world, "main", {{"background", "#ffffff"}});
  world.shell.timers.at(0)();
  EXPECT_EQ(world.shell.log, (Log{"main.background", "main.first_view_drawn"}));
}

TEST(StartUp, AStartAtLoginKeepsMainHiddenButStillLoadsThePopup) {
  World world;
  StartUp start_up(false);
  drawn(start_up, world, "main");
  EXPECT_EQ(world.shell.log, (Log{"main.first_view_drawn", "popup.load_page"}));
}

// The popup's report lets its window stop drawing off screen; main stays as it is.
TEST(StartUp, ThePopupsReportDoesNotShowMain) {
  World world;
  StartUp start_up(true);
  drawn(start_up, world, "popup", {{"background", "#123456"}});
  EXPECT_EQ(world.shell.log, (Log{"popup.background", "popup.first_view_drawn"}));
}

// A page that never reports (its script failed) does not keep main away for good.
TEST(StartUp, WithoutAReportMainAppearsAfterTheFallbackDelay) {
  World world;
  StartUp start_up(true);
  start_up.begin(world.shell);
  world.shell.log.clear();
  world.shell.timers.at(0)();
  EXPECT_EQ(world.shell.log, (Log{"main.show", "main.focus", "popup.load_page"}));

  world.shell.log.clear();
  drawn(start_up, world, "main");
  EXPECT_EQ(world.shell.log, Log{"main.first_view_drawn"});
}

// The user opened the popup from the tray before main's page drew: it stays open in front.
TEST(StartUp, MainOpensBehindAPopupOpenedMeanwhile) {
  World world;
  world.popup.visible = true;
  StartUp start_up(true);
  drawn(start_up, world, "main");
  EXPECT_EQ(world.shell.log, (Log{"main.first_view_drawn", "main.show_behind", "popup.load_page"}));
}

// Opened by the user first (a second start, the tray menu): not shown and focused twice.
TEST(StartUp, MainAlreadyShownIsLeftAlone) {
  World world;
  world.main.visible = true;
  StartUp start_up(true);
  drawn(start_up, world, "main");
  EXPECT_EQ(world.shell.log, (Log{"main.first_view_drawn", "popup.load_page"}));
}

TEST(StartUp, RefusesABackgroundThatIsNotAColourAndChangesNothing) {
  for (const json& background : {json("#fff"), json("white"), json("#12345g"), json("#1234567"),
                                 json(" #123456"), json("#+12345"), json(12), json(nullptr)}) {
    World world;
    StartUp start_up(true);
    const auto answer = drawn(start_up, world, "main", {{"background", background}});
    ASSERT_TRUE(std::holds_alternative<shell::CommandError>(answer)) << background;
    EXPECT_EQ(std::get<shell::CommandError>(answer).message,
              "invalid args `background` for command `page_drawn`: expected a colour \"#rrggbb\"");
    EXPECT_EQ(world.shell.log, Log{}) << background;
  }
}

}  // namespace
}  // namespace norva
