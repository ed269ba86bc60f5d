/*
 * Checks the table of host commands from three sides: that the page's committed declaration
 * matches it, that its entries are consistent, and that bad arguments are refused before a command
 * acts. The refusals are tested twice, once for real commands through the dispatcher with a fake
 * shell and an empty temporary folder, and once directly on check_args with a small declaration
 * made up here. Both expect the same wording, which names the key, the command and what was
 * expected.
 */
#include "lib/commands/command_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "command_calls.h"
#include "fake_shell.h"
#include "lib/data/data_paths.h"

namespace norva {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The page's declaration, beside this file's folder in the source tree.
const fs::path page_declaration =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "page" / "host-command-table.ts";

// Reads the bytes as they are, without line-end conversion; a file that cannot be opened reads as
// empty text, which then fails the comparison.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The page types its calls from the committed declaration; it must say what the table says.
TEST(CommandTable, ThePagesDeclarationIsTheTables) {
  const std::string rendered = command_table_typescript();
  // Only a value that starts with 1 writes the file. The stream is a temporary, closed at the end
  // of its statement, so the read below sees the whole new text.
  if (const char* write = std::getenv("NORVA_WRITE_COMMAND_TABLE"); write && *write == '1') {
    std::ofstream(page_declaration, std::ios::binary) << rendered;
  }
  EXPECT_EQ(read_text(page_declaration), rendered)
      << page_declaration.string()
      << " differs from the host's command table. Write it again with\n"
      << "  NORVA_WRITE_COMMAND_TABLE=1 <build>/host/norva_tests "
         "--gtest_filter=CommandTable.ThePagesDeclarationIsTheTables";
}

TEST(CommandTable, EachCommandOnceWithTheHandlerItsAnswerNeeds) {
  std::set<std::string_view> names;
  for (const auto& command : command_table()) {
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    // Compares addresses, not contents: the lookup must return the table's own entry, so the table
    // has to stay in one place between calls.
    EXPECT_EQ(find_command(command.name), &command) << command.name;
    // A command has exactly one of the two functions: work if it answers on the worker, handle
    // otherwise.
    const bool on_worker = command.answers == Answers::OnWorker;
    EXPECT_EQ(command.work != nullptr, on_worker) << command.name;
    EXPECT_EQ(command.handle != nullptr, !on_worker) << command.name;
    // Only work on the worker outlives the program's end.
    EXPECT_TRUE(!command.writes || on_worker) << command.name;
    std::set<std::string_view> keys;
    for (const auto& arg : command.args) EXPECT_TRUE(keys.insert(arg.key).second) << arg.key;
  }
  // Names match exactly; a trailing space is enough to make a command unknown.
  EXPECT_EQ(find_command("quit_app "), nullptr);
  EXPECT_EQ(find_command(""), nullptr);
}

// Every command's bad arguments, through the dispatcher as the page's call reaches it: refused
// in one shape, before anything is done, whether the command answers now, after a dialog or on
// the worker.
class BadArguments : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in the string itself, so it needs a writable copy, and the
    // folder's name is known only after the call.
    std::string pattern = (fs::temp_directory_path() / "norva-args-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // The data folder is one level down and is not created here, so a command that so much as
    // makes its folder leaves something in the root.
    set_data_folder(root / "norva");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
};

TEST_F(BadArguments, AreRefusedInOneShapeBeforeAnythingIsDone) {
  struct Case {
    const char* command;
    json args;
    const char* refusal;
  };
  // Each case has one fault. 18446744073709551615 is the largest unsigned 64-bit number and would
  // turn into -1 if it were forced into a signed one. A null cause is refused although a missing
  // one is allowed.
  const Case cases[] = {
      {"update_menu_bar_title", json::object(),
       "`title` for command `update_menu_bar_title`: "
       "missing required key"},
      {"update_menu_bar_title",
       {{"title", 5}},
       "`title` for command `update_menu_bar_title`: "
       "expected a string"},
      {"set_start_at_login",
       {{"enabled", "yes"}},
       "`enabled` for command `set_start_at_login`: "
       "expected a boolean"},
      {"set_away_threshold",
       {{"minutes", 7}},
       "`minutes` for command `set_away_threshold`: "
       "expected one of 0, 5, 10, 15, 30"},
      {"set_away_threshold",
       {{"minutes", 18446744073709551615u}},
       "`minutes` for command `set_away_threshold`: expected one of 0, 5, 10, 15, 30"},
      {"page_drawn",
       {{"background", nullptr}},
       "`background` for command `page_drawn`: "
       "expected a colour \"#rrggbb\""},
      {"save_file",
       {{"suggestedName", "a"}, {"filterName", "b"}, {"content", "c"}},
       "`mime` for command `save_file`: missing required key"},
      {"open_file",
       {{"filterName", "JSON"}, {"patterns", {"*.json", 3}}},
       "`patterns` for command `open_file`: expected a list of strings"},
      {"write_backup",
       {{"content", "[]"}},
       "`date` for command `write_backup`: missing required key"},
      {"write_backup",
       {{"date", "2026-02-30"}, {"content", "[]"}},
       "`date` for command `write_backup`: expected a day written YYYY-MM-DD"},
      {"write_backup",
       {{"date", "2026-02-28"}, {"content", "[{"}},
       "`content` for command `write_backup`: expected JSON text"},
      {"write_backup",
       {{"date", "2026-02-28"}, {"content", "[]"}, {"cause", "rename"}},
       "`cause` for command `write_backup`: expected \"merge\", \"replace\" or \"clear\""},
      {"write_backup",
       {{"date", "2026-02-28"}, {"content", "[]"}, {"cause", nullptr}},
       "`cause` for command `write_backup`: expected \"merge\", \"replace\" or \"clear\""},
      {"read_backup", {{"name", 7}}, "`name` for command `read_backup`: expected a string"},
      {"write_archive",
       {{"content", "{}"}},
       "`content` for command `write_archive`: "
       "expected a JSON list"},
  };
  for (const auto& c : cases) {
    // A fresh shell with both windows and a tray gives a command that wrongly runs something to
    // act on, and so to log.
    fakes::FakeShell shell;
    shell.add_window("main");
    shell.add_window("popup");
    shell.add_tray();
    test_calls::Calls calls(shell);
    // Waits for commands that answer later, so a wrongly accepted one has finished its work before
    // the log and folder are checked.
    const auto answer = calls.answer(c.command, c.args);
    const auto* refused = std::get_if<shell::CommandError>(&answer);
    ASSERT_NE(refused, nullptr) << c.command << " " << c.args.dump().substr(0, 200);
    EXPECT_EQ(refused->message, std::string("invalid args ") + c.refusal);
    EXPECT_TRUE(shell.log.empty()) << c.command;
    EXPECT_TRUE(fs::is_empty(root)) << c.command;
  }
}

// The checks themselves, on small declarations of their own.
TEST(CheckArgs, GivesTheDeclaredKeysCheckedAndPassesOverTheRest) {
  // Static, because a constexpr table can refer only to arrays that have static storage.
  static constexpr std::int64_t sizes[] = {1, 2};
  static constexpr std::string_view colours[] = {"red", "blue"};
  // A key is required and holds text unless its entry says otherwise; "size" is the one required
  // key here.
  static constexpr ArgSpec declared[] = {
      {.key = "size", .type = ArgType::Integer, .integers = sizes},
      {.key = "count", .type = ArgType::Integer, .required = false},
      {.key = "colour", .required = false, .choices = colours},
      {.key = "note", .required = false, .max_bytes = 4},
      {.key = "tags", .type = ArgType::StringList, .required = false},
  };
  // Gives the refusal's message, or empty text when the arguments are taken.
  const auto refusal = [&](const json& args) -> std::string {
    auto checked = check_args("paint", declared, args);
    if (auto* refused = std::get_if<shell::CommandError>(&checked)) return refused->message;
    return "";
  };
  struct Case {
    json args;
    std::string refusal;  // empty: taken
  };
  const std::string size = "invalid args `size` for command `paint`: ";
  // An undeclared key is passed over, and arguments that are a list count as having no keys. 1.0
  // is no integer although its value is whole, and a number past the signed 64-bit range is
  // refused too. "four" just fits the limit of 4 bytes and "fives" does not. Null for an optional
  // key is a wrong type, not a missing key.
  const Case cases[] = {
      {{{"size", 2}}, ""},
      {{{"size", 2}, {"count", -40}, {"colour", "blue"}, {"note", "four"}, {"tags", json::array()}},
       ""},
      {{{"size", 2}, {"other", nullptr}}, ""},
      {{{"size", 3}}, size + "expected one of 1, 2"},
      {{{"size", 1.5}}, size + "expected one of 1, 2"},
      {{{"size", "1"}}, size + "expected one of 1, 2"},
      {json::object(), size + "missing required key"},
      {json::array(), size + "missing required key"},
      {{{"size", 1}, {"count", 1.0}},
       "invalid args `count` for command `paint`: expected an integer"},
      {{{"size", 1}, {"count", 18446744073709551615u}},
       "invalid args `count` for command `paint`: expected an integer"},
      {{{"size", 1}, {"colour", "Red"}},
       "invalid args `colour` for command `paint`: expected \"red\" or \"blue\""},
      {{{"size", 1}, {"note", "fives"}},
       "invalid args `note` for command `paint`: longer than 4 bytes"},
      {{{"size", 1}, {"note", nullptr}},
       "invalid args `note` for command `paint`: expected a string"},
      {{{"size", 1}, {"tags", {"a", nullptr}}},
       "invalid args `tags` for command `paint`: expected a list of strings"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.args), c.refusal) << c.args.dump();

  auto checked = check_args("paint", declared, {{"size", 2}, {"note", "ab"}, {"other", 1}});
  auto& args = std::get<Args>(checked);
  EXPECT_EQ(args.integer("size"), 2);
  EXPECT_EQ(args.take_text("note"), "ab");
  EXPECT_FALSE(args.has("count"));
  // The undeclared key was no error, but it is dropped: a command sees only what it declares.
  EXPECT_FALSE(args.has("other"));
}

}  // namespace
}  // namespace norva
