/*
 * Checks switching start at login on and off through a desktop entry in an autostart folder. Most
 * tests use a place inside a temporary folder: `set` asks for a state there, and the test compares
 * the answer, a state or an error, with what the file then holds. An entry without the program's
 * own mark has to stay as it was. The last test goes through the page's commands and the tray
 * menu, which find the folder through XDG_CONFIG_HOME, so it points that variable into the
 * temporary folder and puts it back at the end.
 */
#include "lib/start/autostart.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "command_calls.h"
#include "fake_shell.h"
#include "lib/tray/tray.h"

namespace norva {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed by the end
// of its statement and a read right after sees the whole text.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable string; each test gets a
    // folder of its own.
    std::string pattern = (fs::temp_directory_path() / "norva-autostart-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
    // The folders "config" and "autostart" do not exist yet, so the first switch on has to create
    // them.
    place_ = {dir_ / "config/autostart/dev.norva.Norva.desktop", "/opt/My Apps/norva"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::variant<bool, shell::Error> set(bool on) {
    return autostart::set_enabled(place_, autostart::desktop_entry(), on);
  }

  fs::path dir_;
  autostart::Place place_;
};

// True when the result holds exactly this state. An error is false for either state, so a failed
// switch off is not mistaken for the answer "off".
bool answered(const std::variant<bool, shell::Error>& result, bool state) {
  const bool* value = std::get_if<bool>(&result);
  return value && *value == state;
}

TEST_F(Autostart, OnWritesTheDesktopEntryStartingThisProgramHidden) {
  EXPECT_FALSE(autostart::is_enabled(place_.file));
  ASSERT_TRUE(answered(set(true), true));
  EXPECT_TRUE(autostart::is_enabled(place_.file));
  const std::string text = read(place_.file);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  EXPECT_NE(text.find("\nName=Norva\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=dev.norva.Norva\n"), std::string::npos) << text;
  // The path has a space, so it is quoted; the installed name is no longer what runs.
  EXPECT_NE(text.find("\nExec=\"/opt/My Apps/norva\" --hidden\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Exec=norva"), std::string::npos) << text;
  // The desktop entry's actions run this program too.
  EXPECT_NE(text.find("\nExec=\"/opt/My Apps/norva\" open\n"), std::string::npos) << text;
  // The temporary neighbour must be gone once the entry is in place.
  EXPECT_FALSE(fs::exists(place_.file.string() + ".partial"));

  // On again rewrites our own entry, for an executable that moved.
  place_.executable = "/usr/bin/norva";
  ASSERT_TRUE(answered(set(true), true));
  EXPECT_NE(read(place_.file).find("\nExec=/usr/bin/norva --hidden\n"), std::string::npos);
}

TEST_F(Autostart, OffRemovesOurEntryAndAFileRemovedByHandReadsOff) {
  ASSERT_TRUE(answered(set(true), true));
  ASSERT_TRUE(answered(set(false), false));
  EXPECT_FALSE(fs::exists(place_.file));
  EXPECT_FALSE(autostart::is_enabled(place_.file));

  ASSERT_TRUE(answered(set(true), true));
  fs::remove(place_.file);
  EXPECT_FALSE(autostart::is_enabled(place_.file));
  // Off with nothing there is already done; on writes it again.
  EXPECT_TRUE(answered(set(false), false));
  EXPECT_TRUE(answered(set(true), true));
  EXPECT_TRUE(autostart::is_enabled(place_.file));
}

TEST_F(Autostart, AFileWeDidNotWriteIsLeftAlone) {
  struct Case {
    const char* name;
    std::string text;
    bool enabled;  // as read from the file
  };
  const Case cases[] = {
      {"a copy of the menu entry", "[Desktop Entry]\nType=Application\nExec=norva\n", true},
      {"switched off by the session",
       "[Desktop Entry]\nType=Application\nExec=norva\nHidden=true\n", false},
      {"switched off the GNOME way",
       "[Desktop Entry]\nExec=norva\nX-GNOME-Autostart-enabled=false\n", false},
      // The mark counts only in the main group.
      {"our mark in another group",
       "[Desktop Entry]\nExec=norva\n[Desktop Action x]\nX-Norva-Autostart=true\n", true},
  };
  for (const Case& c : cases) {
    write(place_.file, c.text);
    EXPECT_EQ(autostart::is_enabled(place_.file), c.enabled) << c.name;
    // Asking for the state it already has answers that state; the other is refused.
    EXPECT_TRUE(answered(set(c.enabled), c.enabled)) << c.name;
    // Refused both ways: switching off would delete the file and switching on would overwrite it.
    // The comparison of the text below shows that neither happened.
    EXPECT_TRUE(std::holds_alternative<shell::Error>(set(!c.enabled))) << c.name;
    EXPECT_EQ(read(place_.file), c.text) << c.name;
  }
}

TEST_F(Autostart, ExecArgumentsFollowTheDesktopEntryQuoting) {
  // A lone % would start a field code, so it is doubled, and the apostrophe forces quotes. In the
  // last path, quoting turns $ into \$ and the single backslash into two; the string layer then
  // doubles each backslash, which gives two before the $ and four before the y. The C++ literals
  // double them once more.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/norva", "Exec=/usr/bin/norva --hidden"},
      {"/home/a/100%/norva", "Exec=/home/a/100%%/norva --hidden"},
      {"/home/a/it's/norva", "Exec=\"/home/a/it's/norva\" --hidden"},
      // Inside quotes $ and \ are escaped, and the backslash doubles again as a string value.
      {"/home/a/$x\\y/norva", "Exec=\"/home/a/\\\\$x\\\\\\\\y/norva\" --hidden"},
  };
  for (const auto& [executable, line] : cases) {
    // The line breaks on both sides make the whole line match, so anything extra before or after
    // the arguments fails.
    const std::string entry = autostart::autostart_entry("[Desktop Entry]\nExec=x\n", executable);
    EXPECT_NE(entry.find(std::string("\n") + line + "\n"), std::string::npos) << entry;
  }
}

TEST_F(Autostart, AFolderThatCannotBeMadeIsAnError) {
  // A plain file stands where the entry's parent folder belongs, so creating that folder fails
  // even for a user with full rights.
  write(dir_ / "config/autostart", "a file where the folder should be");
  const auto result = set(true);
  ASSERT_TRUE(std::holds_alternative<shell::Error>(result));
  EXPECT_NE(std::get<shell::Error>(result).message.find("autostart"), std::string::npos);
}

// The tray menu's check item and the page's two commands share the file in the user's
// autostart folder.
TEST_F(Autostart, MenuAndCommandsReadAndSwitchTheUsersEntry) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned. After that `saved`
  // just tells whether the variable was set.
  const std::string before = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  fakes::FakeShell shell;
  using nlohmann::json;
  test_calls::Calls calls{shell};
  auto answer = [&](const char* name, const json& args) {
    auto result = calls.call(name, args);
    // An error becomes a JSON string, which equals none of the objects expected below, so the
    // comparison fails and shows it.
    return std::holds_alternative<json>(result) ? std::get<json>(result) : json("not an answer");
  };

  EXPECT_EQ(answer("get_start_at_login", json::object()), (json{{"enabled", false}}));
  EXPECT_EQ(answer("set_start_at_login", {{"enabled", true}}), (json{{"enabled", true}}));
  EXPECT_TRUE(start_at_login());
  const std::string text = read(place_.file);
  // The running program is the test binary itself. Its path is expected unquoted, so this holds as
  // long as the build folder's path has no space or other character that needs quotes.
  const std::string exec = "\nExec=" + fs::read_symlink("/proc/self/exe").string() + " --hidden\n";
  EXPECT_NE(text.find(exec), std::string::npos) << text;

  // The menu event carries no state: it switches to the opposite of what the file says, so two in
  // a row end where they began.
  handle_menu_event(shell, "start-at-login");
  EXPECT_FALSE(start_at_login());
  EXPECT_EQ(answer("get_start_at_login", json::object()), (json{{"enabled", false}}));
  handle_menu_event(shell, "start-at-login");
  EXPECT_TRUE(start_at_login());
  EXPECT_TRUE(shell.log.empty());  // no window is touched

  // A missing value and one of the wrong type are both errors, and the entry stays on after them.
  for (const json& args : {json::object(), json{{"enabled", "yes"}}}) {
    EXPECT_TRUE(std::holds_alternative<shell::CommandError>(calls.call("set_start_at_login", args)))
        << args;
  }
  EXPECT_TRUE(start_at_login());

  // Later tests in this process share the environment. A variable that was not set is removed
  // again rather than left empty.
  if (saved) {
    setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace norva
