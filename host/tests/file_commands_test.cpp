/*
 * Runs the file commands by name with JSON arguments, against a fake shell and real files in a
 * temporary folder, then checks both the answer and what is left on disk. The fixture points the
 * data folder into that temporary folder, fixes the time zone and passes a settable clock to the
 * commands. Most tests go through run(), which waits for the answer and plays the user when a
 * dialog opens. Two tests instead start commands themselves while the file worker is held up, to
 * show which work is queued and in what order it is done.
 */
#include "lib/data/file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>

#include "command_calls.h"
#include "fake_shell.h"
#include "lib/data/data_paths.h"

namespace norva {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::CommandError;
using shell::DialogCancelled;
using shell::FileDialogAnswer;

// Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The mask drops the file type from st_mode and keeps the permission bits with setuid, setgid and
// sticky, so a stray special bit also fails a comparison with 0600.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// An answer that was no error comes back as "(answered ...)", so a failed comparison prints what
// was answered instead. ReadBackupReadsOnlyBackupsInItsOwnFolder relies on that prefix to spot a
// success.
std::string error_of(const shell::Answer& answer) {
  const auto* error = std::get_if<CommandError>(&answer);
  return error ? error->message : "(answered " + std::get<json>(answer).dump() + ")";
}

// The counterpart of error_of: an error becomes an {"error": ...} object, so a comparison with the
// expected value fails with the message in view rather than by an exception.
json value_of(const shell::Answer& answer) {
  if (const auto* value = std::get_if<json>(&answer)) return *value;
  return {{"error", std::get<CommandError>(answer).message}};
}

// A private data folder and a folder for files the user "picks".
class FileCommands : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in this string in place, so `pattern` is the real folder name
    // afterwards. It needs a writable buffer, hence data() on a non-const string.
    std::string pattern = (fs::temp_directory_path() / "norva-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // Only the temporary root exists at this point. Tests that need the data or backups folder
    // beforehand make it themselves, and others check that a command left it unmade.
    set_data_folder(root / "data" / "norva");
    // Copied before setenv, which may invalidate the pointer getenv returned. An empty `saved_tz`
    // means TZ was not set, and TearDown then unsets it rather than setting it to something. With
    // UTC in force, the times in backup names match on_dec_14() on any machine.
    if (const char* old = std::getenv("TZ")) saved_tz = old;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_tz) {
      ::setenv("TZ", saved_tz->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    fs::remove_all(root);
  }

  // Runs a command to its answer; a dialog it opens is answered with `dialog`.
  shell::Answer run(std::string_view name, const json& args,
                    std::optional<FileDialogAnswer> dialog = std::nullopt) {
    // Handed over on each run, so a test can change `clock` between two commands.
    calls.clock = clock;
    return calls.answer(name, args, [&] {
      // Answers the newest dialog, as `dialogs` keeps those from earlier runs too. A command that
      // is refused before opening one leaves the list empty, and the prepared answer goes unused.
      if (dialog && !shell.dialogs.empty()) shell.dialogs.back().done(std::move(*dialog));
    });
  }

  fs::path backups() const { return root / "data" / "norva" / "backups"; }

  // Sorted because directory iteration has no set order.
  std::vector<std::string> names_left() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(backups())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    return left;
  }

  fakes::FakeShell shell;
  // Built from `shell`, so it is declared after it and destroyed before it.
  test_calls::Calls calls{shell};
  fs::path root;
  std::optional<std::string> saved_tz;
  // The host's clock for the file commands (UTC); unset: the real one.
  std::optional<std::time_t> clock;
};

// 2026-12-14 in UTC at the given time of day.
std::time_t on_dec_14(int hour, int minute, int second) {
  // The constant is midnight UTC, 20,801 days of 86,400 seconds after the epoch. 11:05:00 adds
  // 39,600 + 300 = 39,900 seconds.
  return 1'797'206'400 + hour * 3600 + minute * 60 + second;
}

const json save_args = {{"suggestedName", "norva-tasks-2026-12-14.json"},
                        {"filterName", "Norva tasks (JSON)"},
                        {"mime", "application/json"},
                        {"content", "{\"tasks\":[]}"}};

// The suggested name tries to climb out of its folder and an extra `path` names another file, yet
// only the path from the dialog's answer may decide where the text goes.
TEST_F(FileCommands, SaveFileWritesOnlyWhereTheUserPickedWhateverTheArgumentsSay) {
  const auto picked = root / "picked";
  fs::create_directories(picked);
  json args = save_args;
  args["suggestedName"] = "../../escape.json";
  args["path"] = (root / "elsewhere.json").string();  // not an argument: never looked at
  const auto target = picked / "mine.json";
  EXPECT_EQ(value_of(run("save_file", args, target.string())), json({{"saved", target}}));
  EXPECT_EQ(read_text(target), "{\"tasks\":[]}");

  ASSERT_EQ(shell.dialogs.size(), 1u);
  const auto& request = shell.dialogs[0].request;
  EXPECT_EQ(request.kind, shell::FileDialogKind::Save);
  EXPECT_EQ(request.parent, "main");
  // The leading dots of "../../escape.json" are gone and its slashes are hyphens, so the dialog is
  // offered a plain name with no folders in it.
  EXPECT_EQ(request.suggested_name, "-..-escape.json");
  EXPECT_EQ(request.filter_name, "Norva tasks (JSON)");
  EXPECT_EQ(request.mime_types, std::vector<std::string>{"application/json"});
  // Nothing but the picked file was made.
  std::vector<fs::path> made;
  for (const auto& entry : fs::recursive_directory_iterator(root)) made.push_back(entry.path());
  // The listing goes down from `root`, so the folder comes before the file in it. An exact match
  // also shows that no temporary file is left and that saving didn't create the data folder.
  EXPECT_EQ(made, (std::vector<fs::path>{picked, target}));
}

TEST_F(FileCommands, SaveFileReplacesAFileWholeByRenamingANewOneOverIt) {
  const auto target = root / "tasks.json";
  // Far longer than the 12 bytes that replace it, so any remains of the old text would show up in
  // the comparison below.
  write_text(target, std::string(100'000, 'o'));
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  EXPECT_EQ(value_of(run("save_file", save_args, target.string())), json({{"saved", target}}));
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  // A new file took the old one's name: a reader sees the old text or the new, never a mix.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(read_text(target), "{\"tasks\":[]}");
  // The new file must have been renamed, not copied: a temporary file left beside the target would
  // make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(FileCommands, SaveFileAnswersCancelAndFailuresWithTheNameInTheMessage) {
  EXPECT_EQ(value_of(run("save_file", save_args, DialogCancelled{})), json({{"cancelled", true}}));
  // While nothing has been picked, the message uses the suggested name; once a path is known, as
  // in the next case, it uses the picked file's own name, "picked.json".
  EXPECT_EQ(error_of(run("save_file", save_args, shell::Error{"the portal went away"})),
            "Couldn't save norva-tasks-2026-12-14.json: the portal went away");
  const auto missing_folder = root / "gone" / "picked.json";
  EXPECT_TRUE(error_of(run("save_file", save_args, missing_folder.string()))
                  .starts_with("Couldn't save picked.json: "));
  // Saving doesn't create the missing parent folder either.
  EXPECT_FALSE(fs::exists(missing_folder));
}

// Covers missing fields, wrong types, a string where a list is due, and a list with one element of
// the wrong type.
TEST_F(FileCommands, MalformedArgumentsAreRefusedBeforeAnyDialog) {
  const std::pair<const char*, json> cases[] = {
      {"save_file", json::object()},
      {"save_file", {{"suggestedName", "a"}, {"filterName", "b"}, {"mime", "c"}}},
      {"save_file", {{"suggestedName", "a"}, {"filterName", "b"}, {"mime", "c"}, {"content", 5}}},
      {"open_file", {{"filterName", "JSON"}}},
      {"open_file", {{"filterName", "JSON"}, {"patterns", "*.json"}}},
      {"open_file", {{"filterName", "JSON"}, {"patterns", {"*.json", 3}}}},
      {"write_backup", {{"content", "[]"}}},
      {"read_backup", {{"name", 7}}},
  };
  for (const auto& [name, args] : cases) {
    // A dialog answer is supplied although none should be needed: a dialog opened by mistake would
    // then be answered, and the final check on `dialogs` would report it.
    EXPECT_TRUE(error_of(run(name, args, std::string("/never"))).starts_with("invalid args"))
        << name << " " << args.dump();
  }
  EXPECT_TRUE(shell.dialogs.empty());
}

TEST_F(FileCommands, OpenFileAnswersTextAndRefusesWhatIsNotText) {
  const json args = {{"filterName", "Norva tasks"}, {"patterns", {"*.json", "*.JSON"}}};
  // The file starts with a byte order mark. The content in the answer begins at "[", so the page
  // never gets the mark.
  write_text(root / "export.json", "\xEF\xBB\xBF[{\"name\":\"Caf\xC3\xA9\"}]");
  EXPECT_EQ(value_of(run("open_file", args, (root / "export.json").string())),
            json({{"name", "export.json"}, {"content", "[{\"name\":\"Caf\xC3\xA9\"}]"}}));
  ASSERT_FALSE(shell.dialogs.empty());
  EXPECT_EQ(shell.dialogs[0].request.kind, shell::FileDialogKind::Open);
  EXPECT_EQ(shell.dialogs[0].request.patterns, (std::vector<std::string>{"*.json", "*.JSON"}));

  write_text(root / "latin1.csv", "Caf\xE9");
  EXPECT_EQ(error_of(run("open_file", args, (root / "latin1.csv").string())),
            "This file is not text Norva can read.");
  // A file one byte over the limit, without writing 50 MB.
  write_text(root / "huge.json", "");
  // The added bytes are zeros, which would also be refused as not being text. Getting the size
  // message shows that the size is judged first.
  fs::resize_file(root / "huge.json", 50'000'001);
  EXPECT_EQ(error_of(run("open_file", args, (root / "huge.json").string())),
            "This file is larger than 50 MB and can't be imported.");
  // A named pipe would wait for a writer for ever; it is refused at once.
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(error_of(run("open_file", args, (root / "pipe").string())),
            "Couldn't open pipe: it is not a file");
  EXPECT_TRUE(error_of(run("open_file", args, (root / "missing.json").string()))
                  .starts_with("Couldn't open missing.json: "));
  EXPECT_EQ(value_of(run("open_file", args, DialogCancelled{})), json({{"cancelled", true}}));
}

// Both shapes of content count their tasks: the bare list holds one and the export object two,
// under "tasks".
TEST_F(FileCommands, BackupsAreUserOnlyAndRoundTripNewestFirst) {
  const std::string export_text =
      R"({"format":"norva-tasks","version":1,"exportedAt":"2026-12-14T09:00:00+05:30","tasks":[{"id":"a"},{"id":"b"}]})";
  EXPECT_EQ(
      value_of(run("write_backup", {{"date", "2026-12-13"}, {"content", "[{\"id\":\"a\"}]"}})),
      json({{"saved", "tasks-2026-12-13.json"}}));
  EXPECT_EQ(value_of(run("write_backup", {{"date", "2026-12-14"}, {"content", export_text}})),
            json({{"saved", "tasks-2026-12-14.json"}}));
  EXPECT_EQ(mode_of(backups()), 0700u);
  EXPECT_EQ(mode_of(backups() / "tasks-2026-12-14.json"), 0600u);

  // What the list shows: unreadable backups count as null; other files are not backups.
  write_text(backups() / "tasks-2026-12-10.json", "{not json");
  write_text(backups() / "notes.txt", "[]");
  // A folder is left out of the list even though its name has the form of a backup's.
  fs::create_directory(backups() / "tasks-2026-12-11.json");
  // A day's backup has no time of day or cause, so both are null. The byte counts are file sizes:
  // 12 for the one-item list and 9 for "{not json", which is still listed although its tasks can't
  // be counted.
  EXPECT_EQ(value_of(run("list_backups", json::object())), json::parse(R"({"backups":[
              {"name":"tasks-2026-12-14.json","date":"2026-12-14","time":null,"cause":null,
               "taskCount":2,"bytes":)" + std::to_string(export_text.size()) +
                                                                       R"(},
              {"name":"tasks-2026-12-13.json","date":"2026-12-13","time":null,"cause":null,
               "taskCount":1,"bytes":12},
              {"name":"tasks-2026-12-10.json","date":"2026-12-10","time":null,"cause":null,
               "taskCount":null,"bytes":9}]})"));
  EXPECT_EQ(value_of(run("read_backup", {{"name", "tasks-2026-12-14.json"}})),
            json({{"content", export_text}}));
}

// Against a clock of 14 December, the backup from 30 November, 14 days old, stays, while those
// from 1 November, 43 days old, and from the year before go. "keep-me.json" isn't named like a
// backup, so pruning passes it by.
TEST_F(FileCommands, WriteBackupReplacesTheDaysFileAsUserOnlyAndPrunesOldOnes) {
  clock = on_dec_14(9, 0, 0);
  fs::create_directories(backups());
  for (const char* old : {"tasks-2026-12-14.json", "tasks-2026-11-30.json", "tasks-2026-11-01.json",
                          "tasks-2025-11-30.json", "keep-me.json"}) {
    write_text(backups() / old, "[]");
    // Starts wider than 0600 so that the mode checked below has to come from the replacement, not
    // from the file that was there.
    fs::permissions(backups() / old, fs::perms(0644));
  }
  // The folder already exists with wider permissions, so the command has to tighten it and not
  // merely create it with the right mode.
  fs::permissions(backups(), fs::perms(0755));
  EXPECT_EQ(value_of(run("write_backup", {{"date", "2026-12-14"}, {"content", "[{}]"}})),
            json({{"saved", "tasks-2026-12-14.json"}}));
  EXPECT_EQ(read_text(backups() / "tasks-2026-12-14.json"), "[{}]");
  EXPECT_EQ(mode_of(backups() / "tasks-2026-12-14.json"), 0600u);
  EXPECT_EQ(mode_of(backups()), 0700u);
  EXPECT_EQ(names_left(), (std::vector<std::string>{"keep-me.json", "tasks-2026-11-30.json",
                                                    "tasks-2026-12-14.json"}));
}

// A write with a cause gets the clock's time and the cause in its name, and a number when that
// name is taken: the second "clear" at 11:05:00 becomes "-110500-clear-2". A write without a cause
// uses the date alone.
TEST_F(FileCommands, CopiesBeforeActionsAreKeptApartFromTheDaysBackupAndFromEachOther) {
  // 09:00 the day's backup; 11:00 Replace; 11:05 Clear all; 11:05 again, the same second.
  clock = on_dec_14(9, 0, 0);
  run("write_backup", {{"date", "2026-12-14"}, {"content", R"(["morning"])"}});
  // Sets the fixture's clock first, since run() reads it when the command starts.
  const auto before = [&](std::time_t at, const char* cause, const char* list) {
    clock = at;
    return value_of(
        run("write_backup", {{"date", "2026-12-14"}, {"content", list}, {"cause", cause}}));
  };
  EXPECT_EQ(before(on_dec_14(11, 0, 0), "replace", R"(["before replace"])"),
            json({{"saved", "tasks-2026-12-14-110000-replace.json"}}));
  EXPECT_EQ(before(on_dec_14(11, 5, 0), "clear", R"(["wrong file"])"),
            json({{"saved", "tasks-2026-12-14-110500-clear.json"}}));
  EXPECT_EQ(before(on_dec_14(11, 5, 0), "clear", R"(["again"])"),
            json({{"saved", "tasks-2026-12-14-110500-clear-2.json"}}));
  // The later copies carry the same date, yet the morning's text must still be there.
  EXPECT_EQ(read_text(backups() / "tasks-2026-12-14.json"), R"(["morning"])");
  EXPECT_EQ(read_text(backups() / "tasks-2026-12-14-110000-replace.json"), R"(["before replace"])");
  EXPECT_EQ(mode_of(backups() / "tasks-2026-12-14-110500-clear-2.json"), 0600u);

  const auto listed = value_of(run("list_backups", json::object()))["backups"];
  std::vector<std::string> order;
  for (const auto& entry : listed) order.push_back(entry["name"]);
  // Newest first, with the day's backup after the timed copies. Sorting the names in descending
  // order wouldn't give this: "-" comes before "." in ASCII, so "clear.json" would precede
  // "clear-2.json" and the day's backup would come first.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "tasks-2026-12-14-110500-clear-2.json", "tasks-2026-12-14-110500-clear.json",
                       "tasks-2026-12-14-110000-replace.json", "tasks-2026-12-14.json"}));
  EXPECT_EQ(listed[2]["time"], "11:00:00");
  EXPECT_EQ(listed[2]["cause"], "replace");
  EXPECT_EQ(value_of(run("read_backup", {{"name", "tasks-2026-12-14-110000-replace.json"}})),
            json({{"content", R"(["before replace"])"}}));
  // Causes are checked against a known set; "rename" isn't in it, while "replace", "clear" and
  // "merge" are accepted in these tests.
  EXPECT_TRUE(error_of(run("write_backup",
                           {{"date", "2026-12-14"}, {"content", "[]"}, {"cause", "rename"}}))
                  .starts_with("invalid args `cause`"));
}

// The main loop never waits on the disk: while the worker is busy, writes and a listing come
// back at once, and are done when the worker gets to them, in the order they came, so two
// copies of the same second never take the same name.
TEST_F(FileCommands, FileWorkWaitsForTheWorkerNotTheCaller) {
  // `started` tells the test that the worker has taken up the blocking task, and `release` lets
  // that task end. The future is shared because a plain std::future would make the lambda
  // move-only.
  std::promise<void> started, release;
  calls.run.files.post(
      [&started, done = release.get_future().share()] {
        started.set_value();
        done.wait();
      },
      FileWorker::AtEnd::Drop);
  // Without this wait the blocking task might still be in the queue and be counted by waiting()
  // below.
  started.get_future().wait();
  calls.clock = on_dec_14(11, 5, 0);
  // Starts a command without waiting for it and returns a future for its answer. The promise lives
  // in a shared_ptr so that the callback can be copied and still has it after this lambda returns.
  const auto start = [&](std::string_view name, const json& args) {
    auto result = calls.call(name, args);
    auto promise = std::make_shared<std::promise<shell::Answer>>();
    auto answer = promise->get_future();
    // std::get throws if the command answered on the spot, so this also checks that the work was
    // put off.
    std::get<shell::Later>(result).start(
        [promise](shell::Answer given) { promise->set_value(std::move(given)); });
    return answer;
  };
  const json copy = {{"date", "2026-12-14"}, {"content", "[1]"}, {"cause", "merge"}};
  auto first = start("write_backup", copy);
  auto second = start("write_backup", copy);
  auto listing = start("list_backups", json::object());
  // The broken JSON isn't noticed on the calling thread: this write is queued like the others,
  // which makes four waiting, and is refused once the worker reaches it.
  auto refused = start("write_backup", {{"date", "2026-12-14"}, {"content", "[1"}});
  EXPECT_FALSE(fs::exists(backups()));
  EXPECT_EQ(calls.run.files.waiting(), 4u);

  release.set_value();
  EXPECT_EQ(value_of(first.get()), json({{"saved", "tasks-2026-12-14-110500-merge.json"}}));
  // The first write has already made its file when the second picks a name, so the second gets
  // "-2". Were names chosen at the call, both would have found the first name free.
  EXPECT_EQ(value_of(second.get()), json({{"saved", "tasks-2026-12-14-110500-merge-2.json"}}));
  std::vector<std::string> listed;
  const auto list = value_of(listing.get());
  for (const auto& entry : list["backups"]) listed.push_back(entry["name"]);
  // The listing was queued behind both writes and so sees both files.
  EXPECT_EQ(listed, (std::vector<std::string>{"tasks-2026-12-14-110500-merge-2.json",
                                              "tasks-2026-12-14-110500-merge.json"}))
      << list;
  EXPECT_TRUE(error_of(refused.get()).starts_with("invalid args `content`"));
}

// A dialog's file is written and read on the worker too, after the dialog, never on the
// thread that answered it.
TEST_F(FileCommands, TheFileADialogPickedIsWrittenAndReadOnTheWorker) {
  // Holds the worker as in the test above, so that the moment between the dialog's answer and the
  // write can be looked at.
  std::promise<void> started, release;
  calls.run.files.post(
      [&started, done = release.get_future().share()] {
        started.set_value();
        done.wait();
      },
      FileWorker::AtEnd::Drop);
  started.get_future().wait();
  const auto target = root / "picked.json";
  std::optional<shell::Answer> answer;
  auto result = calls.call("save_file", save_args);
  std::get<shell::Later>(result).start([&](shell::Answer given) { answer = std::move(given); });
  // The dialog opens even with the worker busy; only the file work has to queue.
  ASSERT_EQ(shell.dialogs.size(), 1u);
  shell.dialogs[0].done(target.string());
  // The user has picked a file, but the command can't answer before the write is done.
  EXPECT_FALSE(answer.has_value());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(calls.run.files.waiting(), 1u);
  release.set_value();
  // Also serves as the wait for the save: its read is queued behind the write, so once this answer
  // is back the file is complete and `answer` can be read below.
  EXPECT_EQ(value_of(run("open_file", {{"filterName", "JSON"}, {"patterns", {"*.json"}}},
                         target.string())),
            json({{"name", "picked.json"}, {"content", "{\"tasks\":[]}"}}));
  EXPECT_EQ(value_of(*answer), json({{"saved", target}}));
}

// Two cases where the dates disagree: first the page is ahead of the host's clock, then the clock
// is ahead of the stored backups.
TEST_F(FileCommands, PruningGoesByTheHostsDateNotTheDateThePageSends) {
  fs::create_directories(backups());
  const std::vector<std::string> kept = {"tasks-2026-11-30.json", "tasks-2026-12-01.json",
                                         "tasks-2026-12-13.json"};
  for (const auto& name : kept) write_text(backups() / name, "[]");
  clock = on_dec_14(9, 0, 0);
  // A page whose date is thirteen months ahead deletes nothing of the real ones.
  run("write_backup", {{"date", "2028-01-14"}, {"content", "[]"}});
  auto expected = kept;
  expected.push_back("tasks-2028-01-14.json");
  EXPECT_EQ(names_left(), expected);
  // Nor does a host clock far past the newest backup (set ahead, or back after months away).
  fs::remove(backups() / "tasks-2028-01-14.json");
  // 400 days on is 2028-01-18, still at 09:00:00, which gives the "090000" in the expected name.
  // The newest kept backup is then 401 days old.
  clock = on_dec_14(9, 0, 0) + 400 * 86'400;
  run("write_backup", {{"date", "2028-01-18"}, {"content", "[]"}, {"cause", "merge"}});
  expected = kept;
  expected.push_back("tasks-2028-01-18-090000-merge.json");
  EXPECT_EQ(names_left(), expected);
}

TEST_F(FileCommands, WriteBackupRefusesBadDatesAndTextThatIsNotJson) {
  // "2026-02-30" has the right shape but is no real day, so the calendar is checked as well as the
  // digits. The date becomes part of a file name, which is why "../x" must not get through.
  for (const char* bad :
       {"2026-02-30", "2026-12-1", "14-12-2026", "2026-12-14T00:00", "../x", ""}) {
    EXPECT_TRUE(error_of(run("write_backup", {{"date", bad}, {"content", "[]"}}))
                    .starts_with("invalid args `date`"))
        << bad;
  }
  EXPECT_TRUE(error_of(run("write_backup", {{"date", "2026-12-14"}, {"content", "[{"}}))
                  .starts_with("invalid args `content`"));
  // Refusal comes before the write, leaving no empty or partial backup.
  EXPECT_FALSE(fs::exists(backups() / "tasks-2026-12-14.json"));
}

// Tries relative and absolute paths, extra folder parts, a link with a proper name, a well-formed
// name with no file behind it and a date that doesn't exist. Each must end in an error.
TEST_F(FileCommands, ReadBackupReadsOnlyBackupsInItsOwnFolder) {
  fs::create_directories(backups());
  write_text(root / "secret.json", "[\"secret\"]");
  // A link that looks like a backup but points out of the folder.
  fs::create_symlink(root / "secret.json", backups() / "tasks-2026-01-01.json");
  fs::create_directories(root / "data" / "norva" / "tasks-2026-01-02.json");
  for (const std::string& name : std::vector<std::string>{
           "../secret.json", (root / "secret.json").string(), "tasks-2026-01-01.json/..",
           "backups/tasks-2026-01-01.json", "../backups/tasks-2026-01-01.json",
           "tasks-2026-01-01.json", "tasks-2026-01-03.json", "tasks-2026-02-30.json"}) {
    const auto message = error_of(run("read_backup", {{"name", name}}));
    // The closing quote matters: it matches the file's content, ["secret"], but not a message that
    // merely repeats the name "secret.json".
    EXPECT_EQ(message.find("secret\""), std::string::npos) << name;
    EXPECT_FALSE(message.starts_with("(answered")) << name << ": " << message;
  }
  // The link is the only entry in the backups folder, and it isn't listed either.
  EXPECT_EQ(value_of(run("list_backups", json::object())), json({{"backups", json::array()}}));
}

TEST_F(FileCommands, TheArchiveIsReplacedWholeAsUserOnlyAndReadBackAsItWasWritten) {
  const auto archive = root / "data" / "norva" / "archive.json";
  // No archive yet is a normal state, answered with null content and not with an error.
  EXPECT_EQ(value_of(run("read_archive", json::object())), json({{"content", nullptr}}));
  const std::string list = R"([{"id":"a","name":"x"}])";
  EXPECT_EQ(value_of(run("write_archive", {{"content", list}})), json({{"saved", true}}));
  EXPECT_EQ(mode_of(archive), 0600u);
  // The first write also creates the data folder, closed to other users.
  EXPECT_EQ(mode_of(archive.parent_path()), 0700u);
  EXPECT_EQ(value_of(run("read_archive", json::object())), json({{"content", list}}));

  // What is not a stored list is refused and the archive stays as it was.
  for (const json& bad : {json("{\"id\":\"a\"}"), json("[{"), json(""), json(7)}) {
    // The content is sent as text, so the first case is valid JSON that holds an object instead of
    // a list, while 7 isn't text at all.
    EXPECT_TRUE(
        error_of(run("write_archive", {{"content", bad}})).starts_with("invalid args `content`"))
        << bad;
  }
  EXPECT_EQ(read_text(archive), list);
  // A damaged archive is reported, not handed over as a list.
  write_text(archive, "[{\"id\":");
  // Written around the command, which would have refused this text, so that reading has to check
  // the content for itself.
  EXPECT_NE(error_of(run("read_archive", json::object())).find("not JSON"), std::string::npos);
}

TEST_F(FileCommands, ListBackupsBeforeAnyIsWrittenIsEmpty) {
  EXPECT_EQ(value_of(run("list_backups", json::object())), json({{"backups", json::array()}}));
  // Listing only looks: it must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(backups()));
}

}  // namespace
}  // namespace norva
