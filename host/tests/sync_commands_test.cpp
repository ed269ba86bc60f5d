/*
 * Tests folder sync from the bottom up: which names are allowed, how text is cut at whole
 * characters, how files are read and changed, and then the commands that a page calls. A name goes
 * through sync_names first, and the file functions take the split result together with the norva
 * folder. The command tests run through a fake shell, which records watches, window events and
 * dialogs so the tests can inspect and trigger them. set_sync_folder has to succeed before any
 * file command works, and giving it null turns sync off again. The file tests use a real temporary
 * folder, so links, pipes and size limits are the system's own.
 */
#include "lib/sync/sync_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "command_calls.h"
#include "fake_shell.h"
#include "lib/commands/command_args.h"
#include "lib/sync/machine_id.h"
#include "lib/sync/sync_files.h"
#include "lib/sync/sync_names.h"

namespace norva {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::CommandError;

// Binary mode keeps the bytes as they are, which the offsets and the broken UTF-8 below depend on.
// A file that cannot be opened reads as an empty string, so a comparison with expected text still
// fails.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The stream is a temporary, so the file is flushed and closed by the
// end of the statement and the next call sees all of it. Folders on the way must exist already.
void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// An answer that succeeded comes back as its JSON in "(answered ...)", so a test that expected an
// error fails with the actual answer in its message instead of throwing.
std::string error_of(const shell::Answer& answer) {
  const auto* error = std::get_if<CommandError>(&answer);
  return error ? error->message : "(answered " + std::get<json>(answer).dump() + ")";
}

// The counterpart of error_of: a failure becomes an object with an "error" key, so a test can
// compare either outcome with one JSON value.
json value_of(const shell::Answer& answer) {
  if (const auto* value = std::get_if<json>(&answer)) return *value;
  return {{"error", std::get<CommandError>(answer).message}};
}

// --- names -----------------------------------------------------------------------------------

TEST(SyncNames, ReadingTakesOneFolderDeepAndWritingOnlyThisDevicesKinds) {
  // readable means split accepts the name; journal and whole say which kind of write it may have.
  // A name can be readable and neither of the two, which is how files of other programs are
  // treated.
  struct Case {
    std::string name;
    bool readable;
    bool journal;
    bool whole;
  };
  // The longest device folder that may be written: 64 characters pass, and the same name with one
  // more is still readable but belongs to neither kind.
  const std::string long_device(64, 'a');
  // The names with a zero byte are built with an explicit length, 21 and 20 bytes, because a plain
  // literal would end at the zero and test a shorter, valid name.
  const Case cases[] = {
      {"dev-1/journal-0.jsonl", true, true, false},
      {"dev-1/journal-123456789.jsonl", true, true, false},
      {long_device + "/journal-7.jsonl", true, true, false},
      {"dev/snapshot-3.json", true, false, true},
      {"dev/device.json", true, false, true},
      // Another engine's copies and temporary files: read, never written or removed.
      {"dev/journal-3.sync-conflict-20250303-101010-ABCDEFG.jsonl", true, false, false},
      {"dev/.syncthing.journal-3.jsonl.tmp", true, false, false},
      {"dev/journal-3.jsonl.part", true, false, false},
      {"dev/~lock.journal-3.jsonl#", true, false, false},
      {"dev/snapshot-3 (conflicted copy).json", true, false, false},
      {"dev_x/journal-1.jsonl", true, false, false},  // not a device folder this host writes
      {long_device + "a/journal-1.jsonl", true, false, false},
      {"dév/journal-1.jsonl", true, false, false},
      {"dev/journal-01.jsonl", true, false, false},  // one number, one name
      {"dev/journal-1234567890.jsonl", true, false, false},
      {"dev/journal-.jsonl", true, false, false},
      {"dev/journal--1.jsonl", true, false, false},
      {"dev/journal-1.json", true, false, false},
      {"dev/snapshot-1.jsonl", true, false, false},
      {"dev/Device.json", true, false, false},
      // Not one folder deep in norva/.
      {"journal-1.jsonl", false, false, false},
      {"/dev/journal-1.jsonl", false, false, false},
      {"dev/sub/journal-1.jsonl", false, false, false},
      {"../journal-1.jsonl", false, false, false},
      {"dev/..", false, false, false},
      {"./journal-1.jsonl", false, false, false},
      {"dev/.", false, false, false},
      {"dev/", false, false, false},
      {"/journal-1.jsonl", false, false, false},
      {"", false, false, false},
      {"/", false, false, false},
      {std::string("dev/journal-1.jsonl\0x", 21), false, false, false},
      {std::string("dev\0/journal-1.jsonl", 20), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sync_names::split(c.name).has_value(), c.readable) << c.name;
    EXPECT_EQ(sync_names::is_journal(c.name), c.journal) << c.name;
    EXPECT_EQ(sync_names::is_replaced_whole(c.name), c.whole) << c.name;
  }
  // split cuts at the slash and leaves spaces alone; it judges the shape of a name, not its kind.
  const auto parts = sync_names::split("a b/c d");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->device, "a b");
  EXPECT_EQ(parts->file, "c d");
}

TEST(SyncText, EndsOnAWholeCharacterAndRefusesWhatIsNotUtf8) {
  // whole is the number of leading bytes that form complete characters. No value means the bytes
  // can never become UTF-8, whatever follows them, while a shorter length means the end may still
  // be completed.
  struct Case {
    std::string bytes;
    std::optional<std::size_t> whole;
  };
  // The lengths count bytes, not characters: "caf" and the two bytes of é make 5, and without the
  // second byte of é only 3 are whole. A zero byte is a character like another, so "a\0b" is whole
  // at 3.
  const Case cases[] = {
      {"", 0},
      {"plain\n", 6},
      {"caf\xC3\xA9", 5},
      {"caf\xC3", 3},                  // the rest of é not copied yet
      {"seed \xF0\x9F\x8C", 5},        // three of 🌱's four bytes
      {std::string("a\0b", 3), 3},     // zeros a power cut leaves
      {std::string("a\0\xC3", 3), 2},  // both
      {"caf\xE9!", std::nullopt},      // Latin-1
      // A Latin-1 é last cannot be told from the start of a character: it waits for more.
      {"caf\xE9", 3},
      {"\xC3(", std::nullopt},
      {"\xC3\xA9\x80", std::nullopt},
      {"\xED\xA0\x80", std::nullopt},  // a surrogate
      {"\xF8\x88\x80\x80\x80", std::nullopt},
  };
  for (const auto& c : cases) {
    // A failure prints the number of bytes, since the bytes themselves may not be printable text.
    EXPECT_EQ(sync_files::whole_text_length(c.bytes), c.whole) << json(c.bytes.size()).dump();
  }
}

// --- the files -------------------------------------------------------------------------------

class SyncFiles : public testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so it needs the string's own buffer, and root is
  // taken from it only afterwards. The norva folder is made here because the sync_files functions
  // are handed it as a folder that exists; the device folders inside it are left to them.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "norva-sync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    norva = root / "norva";
    fs::create_directories(norva);
  }
  // remove_all deletes links without following them, so the linked targets go only because they
  // lie in root as well.
  void TearDown() override { fs::remove_all(root); }

  // Dereferences without a check, so it is only for names that split accepts; a refused name has
  // no value to take.
  static sync_names::Name name(std::string_view text) { return *sync_names::split(text); }

  fs::path root;
  fs::path norva;
};

// Files past `bytes` cannot grow while this lives (writes past it fail with EFBIG): a disk that
// fills in the middle of a write.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, not for one file, so an instance should live in a
  // narrow scope with little else writing meanwhile.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns
    // EFBIG and the code under test gets to handle it.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard one stays as it was, since an ordinary process
    // could not raise it again in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // The limit is lifted before the old handler returns, so no write can meet the limit with the
    // signal's default action back in place.
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(SyncFiles, AppendsAndReadsFromAnOffsetInWholeCharacters) {
  // The dev folder does not exist yet, so append has to make it. The number it answers is the size
  // of the file after the write, not the bytes added: 4 here, then 4 + 6 = 10.
  auto appended = sync_files::append(norva, name("dev/journal-1.jsonl"), "one\n");
  ASSERT_EQ(std::get<std::uint64_t>(appended), 4u);
  appended = sync_files::append(norva, name("dev/journal-1.jsonl"), "caf\xC3\xA9\n");
  ASSERT_EQ(std::get<std::uint64_t>(appended), 10u);
  EXPECT_EQ(read_text(norva / "dev" / "journal-1.jsonl"), "one\ncaf\xC3\xA9\n");

  struct Case {
    std::uint64_t offset;
    std::size_t limit;
    std::string content;
  };
  // The bytes are "one\n" at 0 to 3, "caf" at 4 to 6, é at 7 and 8, and the last newline at 9. An
  // offset at or past the end, 10 or 400, gives empty content and no error.
  const Case cases[] = {
      {0, sync_files::read_limit_bytes, "one\ncaf\xC3\xA9\n"},
      {4, sync_files::read_limit_bytes, "caf\xC3\xA9\n"},
      {9, sync_files::read_limit_bytes, "\n"},
      {10, sync_files::read_limit_bytes, ""},
      {400, sync_files::read_limit_bytes, ""},
      {0, 3, "one"},
      // The limit falls inside é: the read ends before it, and the next one starts there.
      {4, 4, "caf"},
      {7, 4, "\xC3\xA9\n"},
  };
  for (const auto& c : cases) {
    // With offset 4 and limit 4 the bytes 4 to 7 are taken, the last being half of é. Only "caf"
    // is given back, so a reader that adds the length of the content, 4 + 3, goes on at 7 and
    // loses nothing.
    auto read = sync_files::read(norva, name("dev/journal-1.jsonl"), c.offset, c.limit);
    ASSERT_TRUE(std::holds_alternative<sync_files::Read>(read)) << c.offset;
    EXPECT_EQ(std::get<sync_files::Read>(read).content, c.content) << c.offset << " " << c.limit;
    // size is that of the whole file, whatever part was asked for, so a reader can tell whether
    // more is left.
    EXPECT_EQ(std::get<sync_files::Read>(read).size, 10u);
  }

  // An engine still copying the file: it ends inside a character, which waits for the rest.
  write_text(norva / "dev" / "journal-2.jsonl", "x\xF0\x9F");
  auto read = sync_files::read(norva, name("dev/journal-2.jsonl"), 0);
  EXPECT_EQ(std::get<sync_files::Read>(read).content, "x");
  // Here a newline follows the lone \xE9, so no later byte can complete it. The whole read fails,
  // including the "caf" before it.
  write_text(norva / "dev" / "journal-3.jsonl", "caf\xE9\n");
  read = sync_files::read(norva, name("dev/journal-3.jsonl"), 0);
  ASSERT_TRUE(std::holds_alternative<shell::Error>(read));
  EXPECT_EQ(std::get<shell::Error>(read).message, "it is not UTF-8 text");
}

TEST_F(SyncFiles, AnAppendCutShortIsTakenBack) {
  ASSERT_TRUE(std::holds_alternative<std::uint64_t>(
      sync_files::append(norva, name("dev/journal-1.jsonl"), "{\"a\":1}\n")));
  // The first line takes 8 bytes, which the limit and the final comparisons build on.
  const auto file = norva / "dev" / "journal-1.jsonl";
  {
    // Room for a few more bytes only: the line is written in part before the disk is full.
    FileSizeLimit limit(fs::file_size(file) + 5);
    // The limit is 8 + 5 = 13 bytes, so at most 5 of these 101 can land before EFBIG. Left in
    // place, they would join the next line appended and spoil both.
    auto appended =
        sync_files::append(norva, name("dev/journal-1.jsonl"), std::string(100, 'b') + "\n");
    ASSERT_TRUE(std::holds_alternative<shell::Error>(appended));
    EXPECT_EQ(std::get<shell::Error>(appended).message, std::strerror(EFBIG));
  }
  // The next line starts a line of its own.
  EXPECT_EQ(read_text(file), "{\"a\":1}\n");
  // The limit ended with its block, so this append has room again.
  ASSERT_TRUE(std::holds_alternative<std::uint64_t>(
      sync_files::append(norva, name("dev/journal-1.jsonl"), "{\"b\":2}\n")));
  EXPECT_EQ(read_text(file), "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(SyncFiles, AWriteIsWholeOrNotAtAll) {
  // replace answers an optional error, so nullopt is success. Like append, it makes the device
  // folder.
  ASSERT_EQ(sync_files::replace(norva, name("dev/device.json"), "{\"name\":\"old\"}"),
            std::nullopt);
  const auto file = norva / "dev" / "device.json";
  EXPECT_EQ(read_text(file), "{\"name\":\"old\"}");
  {
    FileSizeLimit limit(64);
    // 1000 bytes do not fit under the limit of 64. The old content can survive only if the new
    // text is complete somewhere else before it takes the name.
    auto failed = sync_files::replace(norva, name("dev/device.json"), std::string(1000, 'x'));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, std::strerror(EFBIG));
  }
  EXPECT_EQ(read_text(file), "{\"name\":\"old\"}");
  // No temporary file is left behind.
  std::vector<std::string> left;
  // The folder is read directly, not through list, so that a leftover of any name would show up
  // here.
  for (const auto& entry : fs::directory_iterator(norva / "dev")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"device.json"});
  ASSERT_EQ(sync_files::replace(norva, name("dev/device.json"), "{\"name\":\"new\"}"),
            std::nullopt);
  EXPECT_EQ(read_text(file), "{\"name\":\"new\"}");
}

// Another machine's engine can put links in the folder: none is followed, whatever it points at.
TEST_F(SyncFiles, NeverFollowsALinkInTheFolder) {
  // The targets lie in root but outside norva. Both kinds of link are tried: one in place of a
  // file and one in place of a device folder.
  const auto outside = root / "outside.txt";
  write_text(outside, "secret\n");
  fs::create_directories(root / "elsewhere");
  fs::create_directories(norva / "dev");
  fs::create_symlink(outside, norva / "dev" / "journal-1.jsonl");
  fs::create_symlink(outside, norva / "dev" / "device.json");
  fs::create_directory_symlink(root / "elsewhere", norva / "linked");

  // The link's target is readable and writable for this user, so an error can come only from
  // refusing the link itself.
  EXPECT_TRUE(std::holds_alternative<shell::Error>(
      sync_files::read(norva, name("dev/journal-1.jsonl"), 0)));
  EXPECT_TRUE(std::holds_alternative<shell::Error>(
      sync_files::append(norva, name("dev/journal-1.jsonl"), "x\n")));
  EXPECT_TRUE(std::holds_alternative<shell::Error>(
      sync_files::append(norva, name("linked/journal-1.jsonl"), "x\n")));
  EXPECT_TRUE(sync_files::replace(norva, name("linked/device.json"), "{}").has_value());
  // The errors alone would not prove it: the target's text and the empty folder show that nothing
  // was written through a link before the refusal.
  EXPECT_EQ(read_text(outside), "secret\n");
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));

  // A write replaces the link itself; a removal removes the link.
  ASSERT_EQ(sync_files::replace(norva, name("dev/device.json"), "{}"), std::nullopt);
  // replace succeeds on a name that is a link because it puts a new file under that name instead
  // of opening what is there. Append has to open the existing file, so it refuses.
  EXPECT_FALSE(fs::is_symlink(norva / "dev" / "device.json"));
  EXPECT_EQ(read_text(norva / "dev" / "device.json"), "{}");
  ASSERT_EQ(sync_files::remove(norva, name("dev/journal-1.jsonl")), std::nullopt);
  // symlink_status looks at the link itself, whereas plain exists would follow it and ask about
  // the target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(norva / "dev" / "journal-1.jsonl")));
  EXPECT_EQ(read_text(outside), "secret\n");
}

// Two files are in norva but not exactly one folder deep: loose.json lies too high and
// deeper/journal-1.jsonl too low. The targets of both links are regular files, or hold one, so
// only the links keep them out.
TEST_F(SyncFiles, ListsFilesInDeviceFoldersPassingOverLinksAndOtherThings) {
  fs::create_directories(norva / "a");
  fs::create_directories(norva / "b" / "deeper");
  fs::create_directories(root / "elsewhere");
  write_text(norva / "a" / "journal-1.jsonl", "12345");
  write_text(norva / "a" / ".syncthing.journal-2.jsonl.tmp", "1");
  write_text(norva / "b" / "snapshot-1.json", "");
  write_text(norva / "b" / "deeper" / "journal-1.jsonl", "x");
  write_text(norva / "loose.json", "x");
  write_text(root / "elsewhere" / "journal-1.jsonl", "x");
  fs::create_symlink(norva / "a" / "journal-1.jsonl", norva / "b" / "journal-9.jsonl");
  fs::create_directory_symlink(root / "elsewhere", norva / "c");
  // A pipe must be passed over without being opened for reading, which could wait forever for a
  // writer.
  ASSERT_EQ(::mkfifo((norva / "a" / "pipe").c_str(), 0600), 0);
  // A name that is not UTF-8 could not be put in a JSON answer, so the file is left out while the
  // rest of the folder is still listed.
  write_text(norva / "a" / "not-utf8-\xE9", "x");

  auto listed = sync_files::list(norva);
  ASSERT_TRUE(std::holds_alternative<sync_files::Listing>(listed));
  const auto& listing = std::get<sync_files::Listing>(listed);
  std::vector<std::pair<std::string, std::uint64_t>> files;
  for (const auto& file : listing.files) files.emplace_back(file.name, file.size);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"a/.syncthing.journal-2.jsonl.tmp", 1},
      {"a/journal-1.jsonl", 5},
      {"b/snapshot-1.json", 0},
  };
  // The order is compared too. A folder is read in no fixed order, so the listing has to be sorted
  // by name. The empty snapshot counts, with size 0.
  EXPECT_EQ(files, expected);
  EXPECT_FALSE(listing.truncated);

  fs::remove_all(norva);
  // A missing folder is an error, which keeps it apart from a folder that has no files.
  EXPECT_TRUE(std::holds_alternative<shell::Error>(sync_files::list(norva)));
}

TEST_F(SyncFiles, ListsAtMostTheLimit) {
  fs::create_directories(norva / "a");
  // The loop includes the limit itself, so there is one file too many: exactly list_limit files
  // would not show that the list was cut.
  for (std::size_t i = 0; i <= sync_files::list_limit; ++i) {
    write_text(norva / "a" / std::to_string(i), "");
  }
  auto listed = sync_files::list(norva);
  const auto& listing = std::get<sync_files::Listing>(listed);
  // The listing still succeeds when cut, so a caller has to look at truncated before taking it as
  // complete.
  EXPECT_EQ(listing.files.size(), sync_files::list_limit);
  EXPECT_TRUE(listing.truncated);
}

TEST_F(SyncFiles, RemovingWhatIsGoneIsNotAnError) {
  // Three cases: the device folder is missing, only the file is missing, and the file is there.
  // All give nullopt, so a removal can be repeated without checking first.
  EXPECT_EQ(sync_files::remove(norva, name("nobody/journal-1.jsonl")), std::nullopt);
  fs::create_directories(norva / "dev");
  EXPECT_EQ(sync_files::remove(norva, name("dev/journal-1.jsonl")), std::nullopt);
  write_text(norva / "dev" / "journal-1.jsonl", "x");
  EXPECT_EQ(sync_files::remove(norva, name("dev/journal-1.jsonl")), std::nullopt);
  EXPECT_FALSE(fs::exists(norva / "dev" / "journal-1.jsonl"));
}

// --- the commands, as the page's calls reach them ----------------------------------------------

class SyncCommands : public testing::Test {
 protected:
  // norva is not made here, unlike in the fixture above: creating it is the work of
  // set_sync_folder. The two windows are there to receive the change events.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "norva-sync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    shell.add_window("main");
    shell.add_window("popup");
  }
  void TearDown() override {
    // Sync is turned off while the folder still exists and before the shell, a member of this
    // fixture, is destroyed, so no watch outlives either.
    calls.answer("set_sync_folder", {{"path", nullptr}});
    fs::remove_all(root);
  }

  // A refusal comes back as an object with "error" and no "folder", so a test that compares the
  // folder fails on it.
  json turn_on(const fs::path& folder) {
    return value_of(calls.answer("set_sync_folder", {{"path", folder.string()}}));
  }

  fs::path root;
  fakes::FakeShell shell;
  // Declared after shell because it is built from it; members are constructed in the order they
  // are declared.
  test_calls::Calls calls{shell};
};

TEST_F(SyncCommands, FileCommandsAnswerSyncIsOffWithoutAFolder) {
  // The arguments are valid for each command, so the missing folder is the only thing left to
  // complain about.
  const std::pair<const char*, json> commands[] = {
      {"sync_list", json::object()},
      {"sync_read", {{"name", "dev/journal-1.jsonl"}}},
      {"sync_append", {{"name", "dev/journal-1.jsonl"}, {"text", "x\n"}}},
      {"sync_write", {{"name", "dev/device.json"}, {"text", "{}"}}},
      {"sync_remove", {{"name", "dev/journal-1.jsonl"}}},
  };
  for (const auto& [command, args] : commands) {
    EXPECT_EQ(error_of(calls.answer(command, args)), "Sync is off.") << command;
  }
  // Off again after being on.
  ASSERT_EQ(turn_on(root)["folder"], root.string());
  EXPECT_TRUE(value_of(calls.answer("sync_list")).contains("files"));
  // null is the value that turns sync off, and the answer repeats it as the folder.
  const auto off = value_of(calls.answer("set_sync_folder", {{"path", nullptr}}));
  EXPECT_EQ(off["folder"], nullptr);
  // The folder still exists on disk, so these errors show that the commands have let go of it and
  // do not fall back to the last one.
  for (const auto& [command, args] : commands) {
    EXPECT_EQ(error_of(calls.answer(command, args)), "Sync is off.") << command;
  }
}

TEST_F(SyncCommands, SettingTheFolderMakesNorvaInItAndWatchesIt) {
  const auto folder = root / "Sync";
  fs::create_directories(folder);
  const auto answer = turn_on(root / "Sync" / "");
  // The path was given with a slash at its end and comes back without it. The same folder is set
  // again below without the slash and has to count as unchanged.
  EXPECT_EQ(answer["folder"], folder.string());
  EXPECT_TRUE(fs::is_directory(folder / "norva"));
  // The usual permissions: the sync engine copies it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The mask can be read only by setting it, hence the two calls above, which put it straight
  // back. With a mask of 022 the folder should have 0777 & ~022 = 0755; a private 0700 would fail.
  struct stat info {};
  ASSERT_EQ(::stat((folder / "norva").c_str(), &info), 0);
  EXPECT_EQ(static_cast<unsigned>(info.st_mode & 0777), static_cast<unsigned>(0777 & ~mask));
  // The watch is on norva, not on the chosen folder, so other files the user keeps there are not
  // watched.
  ASSERT_EQ(shell.watches.size(), 1u);
  EXPECT_EQ(shell.watches[0]->folder, (folder / "norva").string());

  // Each change is told to both windows' pages: the main one merges, the popup keeps up.
  shell.watches[0]->changed();
  // Two changes give two events for each window; they are not merged into one here.
  shell.watches[0]->changed();
  for (const char* label : {"main", "popup"}) {
    auto& window = static_cast<fakes::FakeWindow&>(*shell.window(label));
    ASSERT_EQ(window.events.size(), 2u) << label;
    EXPECT_EQ(window.events[0].first, "norva:sync-changed") << label;
    // The event names no file: its payload is an empty object.
    EXPECT_EQ(window.events[0].second, json::object()) << label;
  }

  // The other window setting the same folder keeps the one watch.
  EXPECT_EQ(turn_on(folder)["folder"], folder.string());
  // A second watch on the same folder would announce each change twice.
  EXPECT_EQ(shell.watches.size(), 1u);
  EXPECT_FALSE(shell.watches[0]->stopped);

  // Another folder: the first watch stops.
  const auto other = root / "Other";
  fs::create_directories(other);
  EXPECT_EQ(turn_on(other)["folder"], other.string());
  ASSERT_EQ(shell.watches.size(), 2u);
  // A stopped watch stays in the fake shell's list, so index 0 is still the first one and the new
  // watch is at 1.
  EXPECT_TRUE(shell.watches[0]->stopped);
  EXPECT_EQ(shell.watches[1]->folder, (other / "norva").string());

  // Off: no watch.
  calls.answer("set_sync_folder", {{"path", nullptr}});
  EXPECT_TRUE(shell.watches[1]->stopped);
}

TEST_F(SyncCommands, RefusesAFolderThatCannotBeOne) {
  // A file named norva in "blocked" stands where the command needs a folder, which is refused
  // instead of being replaced.
  write_text(root / "file", "x");
  fs::create_directories(root / "blocked");
  write_text(root / "blocked" / "norva", "x");
  struct Case {
    json path;
    std::string error;
  };
  // The last path holds a zero byte. A system call would stop there and see root, a folder that
  // exists, so the check has to look at the whole string. The lengths 3 and 5 keep the zero in
  // both the path and the expected message.
  const Case cases[] = {
      {"relative/Sync", "The sync folder must be given by its full path, not \"relative/Sync\"."},
      {"", "The sync folder must be given by its full path, not \"\"."},
      {(root / "missing").string(),
       "The sync folder " + (root / "missing").string() + " does not exist."},
      {(root / "file").string(),
       "The sync folder " + (root / "file").string() + " is not a folder."},
      {(root / "blocked").string(),
       (root / "blocked" / "norva").string() + " is in the way: it is not a folder."},
      {root.string() + std::string("\0/x", 3),
       "The sync folder must be given by its full path, not \"" + root.string() +
           std::string("\0/x\".", 5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(calls.answer("set_sync_folder", {{"path", c.path}})), c.error);
  }
  // A refused folder leaves nothing behind: no watch was started and sync is still off.
  EXPECT_TRUE(shell.watches.empty());
  EXPECT_EQ(error_of(calls.answer("sync_list")), "Sync is off.");
  EXPECT_EQ(error_of(calls.answer("set_sync_folder", {{"path", 3}})),
            "invalid args `path` for command `set_sync_folder`: expected a string or null");
  // Leaving the key out is not the same as null. Turning sync off has to be asked for, so a call
  // that forgot its argument cannot do it.
  EXPECT_EQ(error_of(calls.answer("set_sync_folder", json::object())),
            "invalid args `path` for command `set_sync_folder`: missing required key");
}

TEST_F(SyncCommands, TellsThisMachineTheSameWayEachTime) {
  // The machine's key is part of the answer even when sync is turned off, so a page can learn it
  // without choosing a folder.
  const auto off = value_of(calls.answer("set_sync_folder", {{"path", nullptr}}));
  const auto on = turn_on(root);
  ASSERT_TRUE(off["machine"].is_string());
  EXPECT_EQ(off["machine"].get<std::string>().size(), 64u);
  EXPECT_EQ(off["machine"], on["machine"]);
  EXPECT_EQ(off["machine"], this_machine());
}

TEST(MachineKey, DiffersByMachineAndUserAndHidesTheMachineId) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  // The newline here and the space below are trimmed before the key is made, so the same id gives
  // the same key however it was read.
  const auto key = machine_key(id + "\n", "ana");
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The key is hexadecimal like the id, so the id could appear inside it unnoticed; this looks for
  // it as a substring.
  EXPECT_EQ(key.find(id), std::string::npos);
  EXPECT_EQ(machine_key(" " + id, "ana"), key);
  EXPECT_NE(machine_key(id, "bob"), key);
  EXPECT_NE(machine_key("fedcba9876543210fedcba9876543210", "ana"), key);
}

TEST_F(SyncCommands, AppendReadWriteListAndRemoveThroughTheWorker) {
  turn_on(root);
  const auto norva = root / "norva";
  // The sizes count bytes: the first line has 8, and the second has 11 because é takes two, which
  // makes 19. Offset 8 below is therefore the start of the second line.
  EXPECT_EQ(value_of(calls.answer("sync_append",
                                  {{"name", "dev-1/journal-1.jsonl"}, {"text", "{\"n\":1}\n"}})),
            json({{"size", 8}}));
  EXPECT_EQ(value_of(calls.answer("sync_append", {{"name", "dev-1/journal-1.jsonl"},
                                                  {"text", "{\"n\":\"\xC3\xA9\"}\n"}})),
            json({{"size", 19}}));
  EXPECT_EQ(value_of(calls.answer("sync_read", {{"name", "dev-1/journal-1.jsonl"}})),
            json({{"content", "{\"n\":1}\n{\"n\":\"\xC3\xA9\"}\n"}, {"size", 19}}));
  EXPECT_EQ(value_of(calls.answer("sync_read", {{"name", "dev-1/journal-1.jsonl"}, {"offset", 8}})),
            json({{"content", "{\"n\":\"\xC3\xA9\"}\n"}, {"size", 19}}));
  // -1 is an integer, so it passes the check of the arguments and the command itself refuses it. A
  // value such as 1.5 is stopped earlier, with an "invalid args" message.
  EXPECT_EQ(
      error_of(calls.answer("sync_read", {{"name", "dev-1/journal-1.jsonl"}, {"offset", -1}})),
      "Couldn't read dev-1/journal-1.jsonl: the offset -1 is before its start.");
  EXPECT_EQ(error_of(calls.answer("sync_read", {{"name", "dev-1/journal-2.jsonl"}})),
            "Couldn't read dev-1/journal-2.jsonl: " + std::string(std::strerror(ENOENT)));
  EXPECT_EQ(
      value_of(calls.answer("sync_write", {{"name", "dev-1/snapshot-1.json"}, {"text", "{}"}})),
      json({{"saved", true}}));
  EXPECT_EQ(value_of(calls.answer("sync_write", {{"name", "dev-1/device.json"}, {"text", "{}"}})),
            json({{"saved", true}}));
  // The files were written in the order journal, snapshot, device, and are listed by name.
  EXPECT_EQ(value_of(calls.answer("sync_list")),
            json({{"files",
                   {{{"name", "dev-1/device.json"}, {"size", 2}},
                    {{"name", "dev-1/journal-1.jsonl"}, {"size", 19}},
                    {{"name", "dev-1/snapshot-1.json"}, {"size", 2}}}},
                  {"truncated", false}}));
  EXPECT_EQ(value_of(calls.answer("sync_remove", {{"name", "dev-1/journal-1.jsonl"}})),
            json({{"removed", true}}));
  // The second removal finds nothing and answers the same, so a page may repeat a removal whose
  // answer it missed.
  EXPECT_EQ(value_of(calls.answer("sync_remove", {{"name", "dev-1/journal-1.jsonl"}})),
            json({{"removed", true}}));
  EXPECT_FALSE(fs::exists(norva / "dev-1" / "journal-1.jsonl"));

  // What is in the folder says why it cannot be read, naming the file.
  write_text(norva / "dev-1" / "journal-5.jsonl", "caf\xE9\n");
  EXPECT_EQ(error_of(calls.answer("sync_read", {{"name", "dev-1/journal-5.jsonl"}})),
            "Couldn't read dev-1/journal-5.jsonl: it is not UTF-8 text");
}

TEST_F(SyncCommands, EachCommandTakesOnlyItsOwnNames) {
  turn_on(root);
  const auto norva = root / "norva";
  fs::create_directories(norva / "other");
  // Both names are readable but belong to neither kind of write. The files exist, so a command
  // that wrongly took the name would change something that the checks after the loop can see.
  const std::string copy = "other/journal-3.sync-conflict-20250303-101010-ABCDEFG.jsonl";
  const std::string temporary = "other/.syncthing.journal-4.jsonl.tmp";
  write_text(norva / copy, "kept\n");
  write_text(norva / temporary, "kept\n");
  write_text(root / "outside.jsonl", "secret\n");

  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  const auto not_in_folder = [](const std::string& name) {
    return "\"" + name + "\" is not the name of a file in the sync folder.";
  };
  // The commands that change files check for their own kind alone, so a path such as
  // ../outside.jsonl gets this message from sync_append and the folder message only from
  // sync_read.
  const auto not_journal = [](const std::string& name) {
    return "\"" + name + "\" is not the name of a journal segment.";
  };
  const auto not_whole = [](const std::string& name) {
    return "\"" + name + "\" is not the name of a snapshot or a device file.";
  };
  const std::string up = "../outside.jsonl";
  const std::string absolute = (root / "outside.jsonl").string();
  // sync_remove takes journal segments only: it refuses the device and snapshot names that
  // sync_write accepts. The limits are tried one byte over, 512 against 511 for a name and
  // 16777217 against 16777216 for a text.
  const Case cases[] = {
      {"sync_read", {{"name", up}}, not_in_folder(up)},
      {"sync_read", {{"name", absolute}}, not_in_folder(absolute)},
      {"sync_read",
       {{"name", "other/../../outside.jsonl"}},
       not_in_folder("other/../../outside.jsonl")},
      {"sync_read", {{"name", "journal-1.jsonl"}}, not_in_folder("journal-1.jsonl")},
      {"sync_append", {{"name", copy}, {"text", "x\n"}}, not_journal(copy)},
      {"sync_append",
       {{"name", "dev/snapshot-1.json"}, {"text", "x\n"}},
       not_journal("dev/snapshot-1.json")},
      {"sync_append", {{"name", up}, {"text", "x\n"}}, not_journal(up)},
      {"sync_append",
       {{"name", "../journal-1.jsonl"}, {"text", "x\n"}},
       not_journal("../journal-1.jsonl")},
      {"sync_write",
       {{"name", "dev/journal-1.jsonl"}, {"text", "{}"}},
       not_whole("dev/journal-1.jsonl")},
      {"sync_write", {{"name", "../device.json"}, {"text", "{}"}}, not_whole("../device.json")},
      {"sync_write",
       {{"name", "dev/x/device.json"}, {"text", "{}"}},
       not_whole("dev/x/device.json")},
      {"sync_remove", {{"name", copy}}, not_journal(copy)},
      {"sync_remove", {{"name", temporary}}, not_journal(temporary)},
      {"sync_remove", {{"name", "other/device.json"}}, not_journal("other/device.json")},
      {"sync_remove", {{"name", "other/snapshot-1.json"}}, not_journal("other/snapshot-1.json")},
      {"sync_remove", {{"name", "../norva"}}, not_journal("../norva")},
      {"sync_read",
       {{"name", std::string(512, 'a')}},
       "invalid args `name` for command `sync_read`: longer than 511 bytes"},
      {"sync_append",
       {{"name", "dev/journal-1.jsonl"}, {"text", std::string(sync_text_limit_bytes + 1, 'x')}},
       "invalid args `text` for command `sync_append`: longer than 16777216 bytes"},
      {"sync_write",
       {{"name", "dev/device.json"}, {"text", std::string(sync_text_limit_bytes + 1, 'x')}},
       "invalid args `text` for command `sync_write`: longer than 16777216 bytes"},
      {"sync_read",
       {{"name", "dev/journal-1.jsonl"}, {"offset", 1.5}},
       "invalid args `offset` for command `sync_read`: expected an integer"},
  };
  for (const auto& c : cases) {
    // The arguments are cut to 100 characters, since a failing case may carry a text of 16 MiB.
    EXPECT_EQ(error_of(calls.answer(c.command, c.args)), c.error)
        << c.command << " " << c.args.dump().substr(0, 100);
  }
  EXPECT_EQ(read_text(norva / copy), "kept\n");
  EXPECT_EQ(read_text(norva / temporary), "kept\n");
  EXPECT_EQ(read_text(root / "outside.jsonl"), "secret\n");
  // No refused command got as far as making its device folder, so the name is checked before
  // anything on disk is touched.
  EXPECT_FALSE(fs::exists(norva / "dev"));
  // What the page may read of another device's: its copies and an engine's temporary file.
  EXPECT_EQ(value_of(calls.answer("sync_read", {{"name", copy}}))["content"], "kept\n");
  EXPECT_EQ(value_of(calls.answer("sync_read", {{"name", temporary}}))["content"], "kept\n");
}

TEST_F(SyncCommands, ChoosesTheFolderWithTheDesktopsFolderChooser) {
  struct Case {
    shell::FileDialogAnswer dialog;
    json answer;
  };
  // The three ways a chooser can end. Cancelling is an ordinary answer of its own, not an error,
  // while a failed dialog becomes an error with the reason after the colon.
  const Case cases[] = {
      {std::string("/home/ana/Sync"), {{"path", "/home/ana/Sync"}}},
      {shell::DialogCancelled{}, {{"cancelled", true}}},
      {shell::Error{"no portal"}, {{"error", "Couldn't choose the sync folder: no portal"}}},
  };
  for (const auto& c : cases) {
    // Dialogs of the round before are dropped, so index 0 is the one this call opened.
    shell.dialogs.clear();
    // The command cannot answer until its dialog is done, so the callback plays the user: it
    // checks the request and then finishes it with this case's result.
    const auto answer = calls.answer("choose_sync_folder", json::object(), [&] {
      ASSERT_EQ(shell.dialogs.size(), 1u);
      EXPECT_EQ(shell.dialogs[0].request.kind, shell::FileDialogKind::Folder);
      EXPECT_EQ(shell.dialogs[0].request.title, "Choose the sync folder");
      EXPECT_EQ(shell.dialogs[0].request.parent, "main");
      shell.dialogs[0].done(c.dialog);
    });
    EXPECT_EQ(value_of(answer), c.answer);
  }
  // Choosing is not setting.
  EXPECT_EQ(error_of(calls.answer("sync_list")), "Sync is off.");
}

TEST(CheckArgs, ANullableKeyTakesNullOrItsType) {
  // No type is given, and the message at the end shows that a string is then expected. nullable
  // adds null to that and does not make the key optional.
  static constexpr ArgSpec declared[] = {{.key = "path", .nullable = true}};
  auto checked = check_args("point", declared, {{"path", nullptr}});
  ASSERT_TRUE(std::holds_alternative<Args>(checked));
  // is_null tells the two accepted forms apart, so a command asks it before reading the text.
  EXPECT_TRUE(std::get<Args>(checked).is_null("path"));
  checked = check_args("point", declared, {{"path", "/x"}});
  ASSERT_TRUE(std::holds_alternative<Args>(checked));
  EXPECT_FALSE(std::get<Args>(checked).is_null("path"));
  EXPECT_EQ(std::get<Args>(checked).text("path"), "/x");
  // false is refused rather than taken as null, so a page cannot switch something off by passing
  // it.
  checked = check_args("point", declared, {{"path", false}});
  ASSERT_TRUE(std::holds_alternative<CommandError>(checked));
  EXPECT_EQ(std::get<CommandError>(checked).message,
            "invalid args `path` for command `point`: expected a string or null");
}

}  // namespace
}  // namespace norva
