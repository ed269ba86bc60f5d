/*
 * Checks what a start does with the folder that holds the stored task list: copy the database,
 * bring a copy back, or refuse the folder. The first tests give plain values to the decisions
 * about the step to take, the copies to drop and the free space needed. The later ones run
 * data_folder::prepare on a temporary folder with real SQLite files, where writing the live
 * database and then calling start with a time stands for one run of the program. Each test has its
 * own folder, and within it a start builds on what earlier ones left. The time passed in also
 * names the folder of the copy.
 */
#include "lib/data/data_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "lib/data/restore_notice.h"
#include "lib/data/start_copies.h"

namespace norva {
namespace {
namespace fs = std::filesystem;
using start_copies::Content;
using start_copies::Step;

// --- pure decisions --------------------------------------------------------------------------

TEST(StartCopies, WhatEachStartDoes) {
  struct Case {
    Content live;
    bool copy_exists;
    Step step;
  };
  // A database with tasks is copied whether or not a copy exists. The other three contents are
  // treated alike: an existing copy is restored, and without one the database is left alone.
  const Case cases[] = {
      {Content::Tasks, false, Step::Copy},
      {Content::Tasks, true, Step::Copy},
      // A first run: nothing stored and nothing to bring back.
      {Content::Missing, false, Step::Leave},
      {Content::Empty, false, Step::Leave},
      {Content::Unreadable, false, Step::Leave},
      {Content::Missing, true, Step::Restore},
      {Content::Empty, true, Step::Restore},
      {Content::Unreadable, true, Step::Restore},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(start_copies::decide(c.live, c.copy_exists), c.step)
        << static_cast<int>(c.live) << " copy " << c.copy_exists;
  }
}

TEST(StartCopies, OnlyTheNewestThreeStartsAreKept) {
  using Copy = start_copies::Copy;
  // A copy is given as its sequence number and then its time stamp. The result lists time stamps
  // alone, since the stamp is what names a copy's folder.
  struct Case {
    std::vector<Copy> taken;
    std::vector<std::int64_t> dropped;
  };
  // With five copies, sequences 3 to 5 stay and 1 and 2 go, reported by their stamps 10 and 20. In
  // the last case the order is 0/300, 0/500, 1/100, 2/200; that is one too many, so 300 goes
  // although 100 and 200 are smaller stamps.
  const Case cases[] = {
      {{}, {}},
      {{{1, 7}}, {}},
      {{{3, 3}, {1, 1}, {2, 2}}, {}},
      {{{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {1}},
      // By sequence, not by listing order.
      {{{5, 50}, {1, 10}, {4, 40}, {2, 20}, {3, 30}}, {10, 20}},
      // Copies stamped by a clock that ran ahead are older than every later start.
      {{{1, 9000}, {2, 9001}, {3, 9002}, {4, 100}}, {9000}},
      // Copies from before the sequence was kept come first, ordered by time.
      {{{0, 500}, {0, 300}, {1, 100}, {2, 200}}, {300}},
  };
  for (const auto& c : cases) EXPECT_EQ(start_copies::to_drop(c.taken), c.dropped);
}

TEST(DataFolder, FreeSpaceAStartNeeds) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  // The margin is asked for instead of being repeated as a number, so the cases below stay exactly
  // on its edge if it changes.
  const std::uint64_t empty_need = data_folder::bytes_needed(0);
  struct Case {
    const char* name;
    data_folder::Space space;
    std::uint64_t storage_bytes;
    bool enough;
  };
  // A 20 MiB database has to fit twice on top of the margin, so 30 MiB extra is too little and 40
  // MiB passes. Inodes are a condition of their own: 2 free of 5000 is refused however many bytes
  // there are, while a total of zero switches that check off.
  const Case cases[] = {
      {"plenty",
       {.available_bytes = 1024 * MiB, .available_inodes = 1000, .total_inodes = 9000},
       100 * 1024,
       true},
      {"exactly the margin",
       {.available_bytes = empty_need, .available_inodes = 100, .total_inodes = 100},
       0,
       true},
      {"a byte short",
       {.available_bytes = empty_need - 1, .available_inodes = 100, .total_inodes = 100},
       0,
       false},
      {"full", {.available_bytes = 0, .available_inodes = 100, .total_inodes = 100}, 0, false},
      // The margin grows with the database: its copy and a full rewrite in the log.
      {"room for the margin but not a 20 MiB database",
       {.available_bytes = empty_need + 30 * MiB, .available_inodes = 100, .total_inodes = 100},
       20 * MiB,
       false},
      {"room for a 20 MiB database",
       {.available_bytes = empty_need + 40 * MiB, .available_inodes = 100, .total_inodes = 100},
       20 * MiB,
       true},
      {"bytes but no inodes",
       {.available_bytes = 1024 * MiB, .available_inodes = 2, .total_inodes = 5000},
       0,
       false},
      // Some file systems count no inodes at all and report zeros.
      {"inodes not counted",
       {.available_bytes = 1024 * MiB, .available_inodes = 0, .total_inodes = 0},
       0,
       true},
  };
  // Keeps the cases meaningful: the values are unsigned, so with a margin of zero the byte short
  // case would wrap round to the largest number.
  EXPECT_GE(empty_need, 4 * MiB);
  for (const auto& c : cases) {
    EXPECT_EQ(data_folder::enough_space(c.space, c.storage_bytes), c.enough) << c.name;
  }
}

TEST(RestoreNotice, SaidOnceAfterARestore) {
  RestoreNotice notice;
  EXPECT_TRUE(notice.take().is_null());
  notice.set(1'700'000'000'123);
  EXPECT_EQ(notice.take(), nlohmann::json({{"restoredFrom", 1'700'000'000'123}}));
  // The first take cleared the stamp, so the answer is the same null as before any restore.
  EXPECT_TRUE(notice.take().is_null());
}

// --- on a real folder, with real SQLite databases --------------------------------------------

constexpr const char* database_name = "norva_localhost_0.localstorage";

// A failing ASSERT returns from this helper only; the calling test is marked as failed but runs
// on.
void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

// A database as WebKit writes it: one table, UTF-16 values, write-ahead log.
void write_database(const fs::path& path, std::optional<std::string> tasks,
                    bool with_table = true) {
  // Tests also call this when the folder does not exist yet or has just been removed.
  fs::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The journal mode is stored in the database file, so later connections find it in this mode
  // too.
  exec(db, "PRAGMA journal_mode=WAL");
  if (with_table) {
    exec(db,
         "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, "
         "value BLOB NOT NULL ON CONFLICT FAIL)");
    // Emptying the table lets a second call replace the list in an existing database. With no
    // tasks given, just the theme is left, like a profile that was opened but never saved a task.
    exec(db, "DELETE FROM ItemTable");
    exec(db, "INSERT INTO ItemTable VALUES ('norva-theme', CAST('dark' AS BLOB))");
    if (tasks) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES ('norva-tasks', ?)", -1, &statement,
                         nullptr);
      // Each char becomes one UTF-16 unit, which holds for ASCII text only. stored_tasks narrows
      // the units back in the same way.
      std::u16string text(tasks->begin(), tasks->end());
      // The length is in bytes, two for each unit: the eight characters of ["list"] are bound as
      // 16 bytes. SQLITE_TRANSIENT makes SQLite take its own copy of them.
      sqlite3_bind_blob(statement, 1, text.data(), static_cast<int>(text.size() * 2),
                        SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
      sqlite3_finalize(statement);
    }
  }
  // Closing the last connection moves the log into the database and deletes it, so tests can treat
  // the single file as the whole database. An unfinished statement would make the close fail,
  // hence the finalize above.
  sqlite3_close(db);
}

// The task text a database holds, or nullopt.
std::optional<std::string> stored_tasks(const fs::path& path) {
  // Read-only, so that looking at a missing database does not create it. A missing file, table or
  // key ends in nullopt alike.
  sqlite3* db = nullptr;
  std::optional<std::string> text;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = 'norva-tasks'", -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const auto* units = static_cast<const char16_t*>(sqlite3_column_blob(statement, 0));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)) / 2;
      // An entry that exists but is empty gives an empty string, which stays distinct from
      // nullopt. The blob belongs to the statement, so the units are copied out before it is
      // finalized.
      text.emplace();
      for (std::size_t i = 0; i < size; ++i) text->push_back(static_cast<char>(units[i]));
    }
    sqlite3_finalize(statement);
  }
  // Needed after a failed open as well, since SQLite usually hands out a handle even then.
  sqlite3_close(db);
  return text;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the bytes are flushed and the file closed before the function
  // returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one of
  // those fails a comparison with 0700 as well.
  return info.st_mode & 07777;
}

// The folder under test is two levels below root and SetUp makes only root, so creating the levels
// between is part of what prepare has to do.
struct DataFolderOnDisk : ::testing::Test {
  fs::path root;
  fs::path folder;
  fs::path live;
  fs::path copies;

  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "norva-data-XXXXXX").string();
    // mkdtemp writes the name it picked over the X characters, so the string is read only after
    // this call.
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root = name;
    folder = root / "share" / "norva";
    live = folder / "localstorage" / database_name;
    copies = folder / "start-copies";
  }
  void TearDown() override {
    ::chmod(root.c_str(), 0700);
    fs::remove_all(root);
  }

  // For starts that should succeed: an error fails the test with its message, and an empty
  // Prepared lets the remaining checks run. Tests that expect a refusal call prepare themselves.
  data_folder::Prepared start(std::int64_t now_ms) {
    auto result = data_folder::prepare(folder, now_ms);
    if (auto* error = std::get_if<shell::Error>(&result)) {
      ADD_FAILURE() << error->message;
      return {};
    }
    return std::get<data_folder::Prepared>(result);
  }

  // A start at 2000 keeps its copy in start-copies/2000, under the same file name as the live
  // database.
  fs::path copy_of(std::int64_t ms) const { return copies / std::to_string(ms) / database_name; }
};

TEST_F(DataFolderOnDisk, AStartSaysWhetherTheListItOpensIsKeptInACopy) {
  EXPECT_FALSE(start(1000).start_copy_kept);  // nothing stored yet
  write_database(live, R"(["list"])");
  EXPECT_TRUE(start(2000).start_copy_kept);
  fs::remove(live);
  const auto restored = start(3000);
  // This is the time of the copy that was used, not of the start that used it. A restoring start
  // takes no new copy; the one it restored from is what makes the list count as kept.
  EXPECT_EQ(restored.restored_from, 2000);
  EXPECT_TRUE(restored.start_copy_kept);
  // A copy that cannot be put in place (a file holds its name): the list is there, not kept.
  write_file(copies / "4000", "in the way");
  const auto unkept = start(4000);
  // A copy that fails does not stop the start, which goes on with a warning instead of an error.
  EXPECT_TRUE(unkept.warning.has_value());
  EXPECT_FALSE(unkept.start_copy_kept);
}

TEST_F(DataFolderOnDisk, AFirstRunIsNoRestoreAndCopiesNothing) {
  EXPECT_EQ(start(1000).restored_from, std::nullopt);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(start_copies::list_copies(copies), std::vector<std::int64_t>{});
  // Opened once without saving (killed at once): still a first run.
  write_database(live, std::nullopt);
  // The database now has its table and a theme but no task list, so there is nothing worth copying
  // and no copy to restore.
  EXPECT_EQ(start(2000).restored_from, std::nullopt);
  EXPECT_EQ(start_copies::list_copies(copies), std::vector<std::int64_t>{});
}

TEST_F(DataFolderOnDisk, EachStartKeepsACopyOfTheLastThree) {
  // Start n stores list n at time n * 1000, so a copy's folder name tells which list it must
  // contain.
  for (std::int64_t start_ms = 1; start_ms <= 5; ++start_ms) {
    write_database(live, "[\"list " + std::to_string(start_ms) + "\"]");
    EXPECT_EQ(start(start_ms * 1000).restored_from, std::nullopt);
  }
  EXPECT_EQ(start_copies::list_copies(copies), (std::vector<std::int64_t>{3000, 4000, 5000}));
  for (std::int64_t start_ms = 3; start_ms <= 5; ++start_ms) {
    EXPECT_EQ(stored_tasks(copy_of(start_ms * 1000)),
              "[\"list " + std::to_string(start_ms) + "\"]");
  }
  // Taking a copy leaves the live database as it was.
  EXPECT_EQ(stored_tasks(live), "[\"list 5\"]");
}

TEST_F(DataFolderOnDisk, ALostDatabaseComesBackFromTheNewestCopy) {
  // The damage is done to the live database between two starts. With set_aside, the damaged file
  // must still be found afterwards among the copies.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    bool set_aside = false;
  };
  const Case cases[] = {
      {"deleted, its log left behind",
       [](const fs::path& db) {
         fs::remove(db);
         // The += adds to the file name itself, where / would add another path level. This log
         // fits no database any more and has to be gone after the restore.
         write_file(fs::path(db) += "-wal", "a log of another database");
       }},
      {"zero bytes", [](const fs::path& db) { fs::resize_file(db, 0); }},
      {"without the task list", [](const fs::path& db) { write_database(db, std::nullopt); }},
      {"without WebKit's table",
       [](const fs::path& db) {
         // write_database never drops a table, so the old file has to go first for the new one to
         // lack it.
         fs::remove(db);
         write_database(db, std::nullopt, /*with_table=*/false);
       }},
      {"not a database", [](const fs::path& db) { write_file(db, std::string(8192, 'x')); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies left by the case before would otherwise be there to restore from.
    fs::remove_all(folder);
    write_database(live, R"(["older"])");
    // Two starts leave two copies, so a restore that picked the older one would be noticed.
    start(1000);
    write_database(live, R"(["newest"])");
    start(2000);
    c.damage(live);
    // Read before the next start replaces the file. The empty string for a deleted database is not
    // compared with anything.
    const std::string damaged = fs::exists(live) ? read_file(live) : "";

    EXPECT_EQ(start(3000).restored_from, 2000);
    EXPECT_EQ(stored_tasks(live), R"(["newest"])");
    EXPECT_FALSE(fs::exists(fs::path(live) += "-wal"));
    // The copies stay as they were: a lost list is never copied over them.
    EXPECT_EQ(start_copies::list_copies(copies), (std::vector<std::int64_t>{1000, 2000}));
    EXPECT_EQ(stored_tasks(copy_of(2000)), R"(["newest"])");
    if (c.set_aside) {
      // The name carries the time of the start that found the damage, 3000, not that of the copy
      // restored.
      EXPECT_EQ(read_file(copies / ("unreadable-3000-" + std::string(database_name))), damaged);
    }
    // The next start finds the list again and copies it as usual.
    EXPECT_EQ(start(4000).restored_from, std::nullopt);
    EXPECT_EQ(stored_tasks(copy_of(4000)), R"(["newest"])");
  }
}

TEST_F(DataFolderOnDisk, ACopyFromAClockThatRanAheadDoesNotOutliveLaterOnes) {
  // Three starts while the clock was a day ahead, then the clock is put right.
  const std::int64_t ahead = 86'400'000;
  // The stamps run from 86'400'001 to 86'400'003, all far above the 1000 used afterwards, so an
  // order by time stamp would take the newest copy for the oldest.
  for (std::int64_t n = 1; n <= 3; ++n) {
    write_database(live, "[\"ahead " + std::to_string(n) + "\"]");
    start(ahead + n);
  }
  write_database(live, R"(["right"])");
  // This makes four copies, and the first one taken goes in spite of its large stamp. The others
  // are listed in the order they were taken, which puts 1000 last.
  start(1000);
  // This start's copy is kept; the oldest start's is the one that went.
  EXPECT_EQ(start_copies::list_copies(copies),
            (std::vector<std::int64_t>{ahead + 2, ahead + 3, 1000}));
  EXPECT_EQ(stored_tasks(copy_of(1000)), R"(["right"])");
  // A lost database comes back from the latest start, not from the latest time stamp.
  fs::remove(live);
  EXPECT_EQ(start(2000).restored_from, 1000);
  EXPECT_EQ(stored_tasks(live), R"(["right"])");
}

TEST_F(DataFolderOnDisk, ACutOffCopyIsNeitherRestoredNorKept) {
  write_database(live, R"(["kept"])");
  start(1000);
  // A copy under an .incoming- name was never finished. Its 2000 is later than the good copy's
  // 1000, so a restore that counted it would choose it.
  write_file(copies / ".incoming-2000" / database_name, "half a copy");
  fs::remove(live);
  EXPECT_EQ(start(3000).restored_from, 1000);
  EXPECT_EQ(stored_tasks(live), R"(["kept"])");
  // The leftover is cleared away even by a start that restores and takes no copy of its own.
  EXPECT_FALSE(fs::exists(copies / ".incoming-2000"));
}

TEST_F(DataFolderOnDisk, FolderAndStorageFilesAreMadeUserOnly) {
  write_database(live, R"(["mine"])");
  // Closing the database removed its log, so one is made by hand to have its mode loosened too.
  write_file(fs::path(live) += "-wal", "");
  // The modes are opened to others on purpose: under a strict umask the files might have been
  // private already, and the checks below would prove nothing.
  for (const auto& [path, mode] : {std::pair{folder, 0755},
                                   {live.parent_path(), 0775},
                                   {live, 0644},
                                   {fs::path(live) += "-wal", 0666}}) {
    ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
  }
  start(1000);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(live.parent_path()), 0700u);
  EXPECT_EQ(mode_of(live), 0600u);
  EXPECT_EQ(mode_of(copies), 0700u);
  EXPECT_EQ(mode_of(copies / "1000"), 0700u);
  EXPECT_EQ(mode_of(copy_of(1000)), 0600u);
  // A restore puts a new file in place, so its mode has to be checked apart from that of the file
  // tightened before.
  fs::remove(live);
  start(2000);
  EXPECT_EQ(mode_of(live), 0600u);  // restored
}

TEST_F(DataFolderOnDisk, AFolderThatCannotBeUsedIsRefusedWithItsPath) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* says;
  };
  const Case cases[] = {
      {"a file where the folder belongs", [&] { write_file(folder, "x"); }, "cannot create"},
      {"a file where a parent belongs", [&] { write_file(folder.parent_path(), "x"); },
       "cannot create"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file left by one case would block the setup of the next, which needs share to be absent
    // or free to create.
    fs::remove_all(root / "share");
    c.arrange();
    auto result = data_folder::prepare(folder, 1000);
    ASSERT_TRUE(std::holds_alternative<shell::Error>(result));
    const auto& message = std::get<shell::Error>(result).message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    // The message names the data folder even when it is the parent that is in the way.
    EXPECT_NE(message.find(folder.string()), std::string::npos) << message;
  }
}

TEST_F(DataFolderOnDisk, AReadOnlyFolderIsRefusedAndLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through permissions; the e2e test mounts";
  write_database(live, R"(["mine"])");
  const std::string before = read_file(live);
  // Reading and searching stay allowed and only writing is taken away, so the refusal has to come
  // from a check for writing.
  ASSERT_EQ(::chmod(live.parent_path().c_str(), 0500), 0);
  // The result is judged only after the permission is given back. A failing ASSERT leaves the test
  // at once, and TearDown resets the mode of root alone, so it could not empty this folder.
  auto result = data_folder::prepare(folder, 1000);
  ::chmod(live.parent_path().c_str(), 0700);
  ASSERT_TRUE(std::holds_alternative<shell::Error>(result));
  EXPECT_NE(std::get<shell::Error>(result).message.find("cannot be written"), std::string::npos);
  EXPECT_EQ(read_file(live), before);
  // The refusal comes before the folder for copies is made.
  EXPECT_FALSE(fs::exists(copies));
}

}  // namespace
}  // namespace norva
