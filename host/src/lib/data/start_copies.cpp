/*
 * Decides at each start, database by database, whether to copy it aside, restore it or leave it.
 * keep_or_restore drives the work: it clears half-written folders, gathers names from the storage
 * folder and the copies, has inspect classify each file and lets decide turn that into a step.
 * Restores run at once inside the loop, while copies are gathered and taken together afterwards,
 * and only when nothing was restored. A failure to inspect or restore ends the run; a failure to
 * copy is only noted in the Outcome. What one start passes to the next lies in the copy folders,
 * ordered by their sequence files.
 */
#include "lib/data/start_copies.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>

#include "lib/data/file_io.h"

namespace norva::start_copies {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view database_suffix = ".localstorage";
// start_time cannot parse a name that begins like this, so a half-written folder is not listed or
// restored from.
constexpr std::string_view incoming_prefix = ".incoming-";
constexpr std::string_view sequence_file = "sequence";
// SQLite's companions of a database in write-ahead-log mode.
constexpr std::array<std::string_view, 2> companions = {"-wal", "-shm"};

// Closes the handle on every return path. sqlite3_close_v2 accepts null, and waits for statements
// that are still open.
struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// SQLite may give no handle when memory runs out, hence the null case. The text comes from the
// handle's last error, so call this before using the connection again.
Failure sqlite_failure(const fs::path& path, sqlite3* db, std::string_view doing) {
  return {std::string("cannot ") + std::string(doing) + " " + path.string() + ": " +
          (db ? sqlite3_errmsg(db) : "out of memory")};
}

// Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, SQLITE_CORRUPT. Other errors, such as a busy database, do not count as damage, so
// inspect reports them as a Failure and the file is not moved aside.
bool damaged(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::variant<Database, Failure> open_database(const fs::path& path) {
  sqlite3* raw = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error, not a fresh empty database.
  const int code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // Owned before the code is checked, since a failed open can still leave a handle to close.
  Database db(raw);
  if (code != SQLITE_OK) return sqlite_failure(path, db.get(), "open");
  // A WebKit process of an earlier run may still be finishing a write.
  sqlite3_busy_timeout(db.get(), 5000);
  return db;
}

// Runs a one-row query; answers whether it gave a row, or the SQLite error code.
std::variant<bool, int> has_row(sqlite3* db, const char* sql, std::string_view bound = {}) {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) return code;
  if (!bound.empty()) {
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so `bound` must outlive
    // the statement, which ends with this call.
    sqlite3_bind_text(statement.get(), 1, bound.data(), static_cast<int>(bound.size()),
                      SQLITE_STATIC);
  }
  code = sqlite3_step(statement.get());
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return code;
}

// The suffix must end the name, so "x.localstorage-wal" is not taken for a database; the suffix
// alone and names with a leading dot are refused too.
bool is_database_name(const std::string& name) {
  return name.size() > database_suffix.size() && name.ends_with(database_suffix) &&
         name.front() != '.';
}

// The whole text must be one number of zero or more: "1700" gives 1700, while "1700a", "-5", an
// empty text and a value past 64 bits give nothing. Both folder names and sequence files are read
// through it.
std::optional<std::int64_t> start_time(std::string_view name) {
  std::int64_t value = 0;
  const auto* end = name.data() + name.size();
  auto [at, error] = std::from_chars(name.data(), end, value);
  if (error != std::errc{} || at != end || name.empty() || value < 0) return std::nullopt;
  return value;
}

// A copy folder's number in the order of starts; 0 when it has none (an older copy).
std::int64_t sequence_of(const fs::path& folder) {
  auto read = file_io::read_start(folder / sequence_file, 32, /*follow_links=*/false);
  const auto* text = std::get_if<std::string>(&read);
  return text ? start_time(*text).value_or(0) : 0;
}

// Sorted by sequence, then by time, the member order of Copy. Folders whose name is not a number
// are passed over, and a missing copies folder gives an empty list.
std::vector<Copy> copies_in(const fs::path& copies) {
  std::vector<Copy> taken;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(copies, ec)) {
    if (!entry.is_directory(ec)) continue;
    if (auto ms = start_time(entry.path().filename().string())) {
      taken.push_back({sequence_of(entry.path()), *ms});
    }
  }
  std::sort(taken.begin(), taken.end());
  return taken;
}

std::set<std::string> databases_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const auto name = entry.path().filename().string();
    if (is_database_name(name) && !entry.is_directory(ec)) names.insert(name);
  }
  return names;
}

// The newest copy of `name`, with its start time.
std::optional<std::int64_t> newest_copy_of(const Layout& layout, const std::string& name,
                                           const std::vector<std::int64_t>& taken) {
  // `taken` runs oldest first, so the walk goes backwards. A start copies only the databases that
  // held the list, so the newest folder may lack this one: with starts 10, 20 and 30 and the file
  // in 10 and 20 only, the answer is 20.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    std::error_code ec;
    if (fs::is_regular_file(layout.copies / std::to_string(*it) / name, ec)) return *it;
  }
  return std::nullopt;
}

std::optional<Failure> remove_companions(const fs::path& database) {
  for (auto suffix : companions) {
    fs::path companion = database;
    companion += suffix;
    std::error_code ec;
    // Removing a file that is not there sets no error, so a database without companions passes.
    fs::remove(companion, ec);
    if (ec) return Failure{"cannot remove " + companion.string() + ": " + ec.message()};
  }
  return std::nullopt;
}

// Moves a file WebKit would delete, with its companions, into the copies folder.
std::optional<Failure> set_aside(const Layout& layout, const std::string& name,
                                 std::int64_t now_ms) {
  const fs::path from = layout.storage / name;
  const fs::path to = layout.copies / ("unreadable-" + std::to_string(now_ms) + "-" + name);
  // The empty suffix stands for the database itself. All three files keep one new stem, so SQLite
  // can still pair them after the move.
  for (std::string_view suffix : {std::string_view{}, companions[0], companions[1]}) {
    fs::path source = from, target = to;
    source += suffix;
    target += suffix;
    std::error_code ec;
    if (!fs::exists(source, ec)) continue;
    if (auto failure = file_io::move_durably(source, target)) return Failure{failure->message};
  }
  return std::nullopt;
}

std::optional<Failure> restore(const Layout& layout, const std::string& name,
                               std::int64_t copy_ms) {
  const fs::path copy = layout.copies / std::to_string(copy_ms) / name;
  const fs::path live = layout.storage / name;
  // The storage folder may be gone too, when only the copies are left.
  if (auto failure = file_io::ensure_private_folder(layout.storage)) {
    return Failure{failure->message};
  }
  // The copy is first written whole under a name that is_database_name refuses, and takes the live
  // name only by the last move. A start cut off before that leaves no half-written database under
  // the live name.
  const fs::path temporary = layout.storage / ("." + name + ".restoring");
  if (auto failure = file_io::copy_durably(copy, temporary)) return Failure{failure->message};
  // A write-ahead log left beside the old file would be replayed into the restored one.
  if (auto failure = remove_companions(live)) return failure;
  if (auto failure = file_io::move_durably(temporary, live)) return Failure{failure->message};
  return std::nullopt;
}

// Answers the error text, or nothing on success. VACUUM INTO refuses a target that already has
// content, so take_copies empties its incoming folder first.
std::optional<std::string> copy_database(const fs::path& from, const fs::path& to) {
  auto opened = open_database(from);
  if (auto* failure = std::get_if<Failure>(&opened)) return failure->message;
  auto& db = std::get<Database>(opened);
  sqlite3_stmt* raw = nullptr;
  // VACUUM INTO writes one consistent file, whatever the write-ahead log still holds.
  int code = sqlite3_prepare_v2(db.get(), "VACUUM INTO ?", -1, &raw, nullptr);
  Statement statement(raw);
  if (code == SQLITE_OK) {
    const std::string target = to.string();
    // SQLITE_TRANSIENT has SQLite copy the path, since `target` ends with this block and the
    // statement lives on.
    sqlite3_bind_text(statement.get(), 1, target.c_str(), -1, SQLITE_TRANSIENT);
    code = sqlite3_step(statement.get());
  }
  if (code != SQLITE_DONE && code != SQLITE_OK) {
    return sqlite_failure(from, db.get(), "copy").message;
  }
  if (auto failure = file_io::make_private_and_sync(to)) return failure->message;
  return std::nullopt;
}

// Writes this start's copies into a folder of their own, made visible by one rename, then
// deletes the oldest starts beyond the kept number.
std::optional<std::string> take_copies(const Layout& layout, const std::vector<std::string>& names,
                                       std::int64_t now_ms) {
  const std::string stamp = std::to_string(now_ms);
  const fs::path incoming = layout.copies / (std::string(incoming_prefix) + stamp);
  const fs::path done = layout.copies / stamp;
  std::error_code ec;
  fs::remove_all(incoming, ec);
  if (auto failure = file_io::ensure_private_folder(incoming)) return failure->message;
  const auto taken = copies_in(layout.copies);
  // Follows the highest number on disk, not the count of copies: after 4, 5 and 6 comes 7. When
  // all copies have sequence 0, the next is 1.
  const std::int64_t sequence = taken.empty() ? 1 : taken.back().sequence + 1;
  if (auto failure = file_io::replace_contents(incoming / sequence_file, std::to_string(sequence),
                                               /*user_only=*/true)) {
    fs::remove_all(incoming, ec);
    return failure->message;
  }
  for (const auto& name : names) {
    if (auto failure = copy_database(layout.storage / name, incoming / name)) {
      // One database that fails gives up the whole folder, so a finished copy holds every name
      // asked for.
      fs::remove_all(incoming, ec);
      return failure;
    }
  }
  // The folder's entries must be on disk before the rename makes it count as complete.
  if (auto failure = file_io::sync_path(incoming)) return failure->message;
  if (auto failure = file_io::move_durably(incoming, done)) {
    fs::remove_all(incoming, ec);
    return failure->message;
  }
  // Old copies go only once the new one is in place. It has the highest sequence, so with 3 kept
  // and sequences 4 to 7, the one numbered 4 is deleted.
  for (auto old : to_drop(copies_in(layout.copies))) {
    fs::remove_all(layout.copies / std::to_string(old), ec);
    if (ec) return "cannot delete an old copy: " + ec.message();
  }
  return std::nullopt;
}

// Compares places in the order of starts, not times, since a clock set back can give a newer copy
// a smaller time.
std::size_t position(const std::vector<std::int64_t>& taken, std::int64_t ms) {
  return static_cast<std::size_t>(std::find(taken.begin(), taken.end(), ms) - taken.begin());
}

// Folders of starts that were cut off while writing their copies.
void remove_incomplete(const fs::path& copies) {
  std::error_code ec;
  // Gathered first and deleted after, so that the folder does not change under its own iterator.
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(copies, ec)) {
    if (entry.path().filename().string().starts_with(incoming_prefix)) stale.push_back(entry);
  }
  for (const auto& path : stale) fs::remove_all(path, ec);
}

}  // namespace

Step decide(Content live, bool copy_exists) {
  // No default here, so the compiler can warn when a Content value is added without a step.
  switch (live) {
    case Content::Tasks:
      return Step::Copy;
    case Content::Missing:
    case Content::Empty:
    case Content::Unreadable:
      return copy_exists ? Step::Restore : Step::Leave;
  }
  return Step::Leave;
}

std::vector<std::int64_t> to_drop(std::vector<Copy> taken, std::size_t keep) {
  std::sort(taken.begin(), taken.end());
  std::vector<std::int64_t> dropped;
  // Adding `keep` to `i` avoids an unsigned subtraction, which would wrap with 2 copies and 3
  // kept. With 5 copies, `i` takes 0 and 1, the two oldest.
  for (std::size_t i = 0; i + keep < taken.size(); ++i) dropped.push_back(taken[i].taken_ms);
  return dropped;
}

std::vector<std::int64_t> list_copies(const fs::path& copies) {
  std::vector<std::int64_t> times;
  for (const auto& copy : copies_in(copies)) times.push_back(copy.taken_ms);
  return times;
}

std::variant<Content, Failure> inspect(const fs::path& database) {
  struct stat info {};
  if (::stat(database.c_str(), &info) != 0) {
    // Only a file that is absent counts as Missing. Another error, such as a denied permission,
    // must not pass for a lost database, or a restore would write over a good one.
    if (errno == ENOENT) return Content::Missing;
    return Failure{"cannot read " + database.string() + ": " + std::strerror(errno)};
  }
  if (!S_ISREG(info.st_mode)) return Content::Unreadable;
  if (info.st_size == 0) return Content::Empty;

  auto opened = open_database(database);
  if (auto* failure = std::get_if<Failure>(&opened)) return *failure;
  auto& db = std::get<Database>(opened);
  auto table =
      has_row(db.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ItemTable'");
  // SQLite reads the file's header only with the first query, so a file that is no database shows
  // here and not at the open.
  if (auto* code = std::get_if<int>(&table)) {
    if (damaged(*code)) return Content::Unreadable;
    return sqlite_failure(database, db.get(), "read");
  }
  // Asked before the key, because a query on a table that does not exist is an SQL error and would
  // end as a Failure.
  if (!std::get<bool>(table)) return Content::Empty;
  auto row = has_row(db.get(), "SELECT 1 FROM ItemTable WHERE key = ?1", tasks_key);
  if (auto* code = std::get_if<int>(&row)) {
    if (damaged(*code)) return Content::Unreadable;
    return sqlite_failure(database, db.get(), "read");
  }
  return std::get<bool>(row) ? Content::Tasks : Content::Empty;
}

std::variant<Outcome, Failure> keep_or_restore(const Layout& layout, std::int64_t now_ms) {
  if (auto failure = file_io::ensure_private_folder(layout.copies)) {
    return Failure{failure->message};
  }
  remove_incomplete(layout.copies);
  // Read once, before this start writes its own copy, so the order that newest_copy_of and
  // position use stays fixed.
  const auto taken = list_copies(layout.copies);

  // Every database a copy knows is expected back, also when its file is gone.
  std::set<std::string> names = databases_in(layout.storage);
  for (auto ms : taken) names.merge(databases_in(layout.copies / std::to_string(ms)));

  Outcome outcome;
  std::vector<std::string> to_copy;
  for (const auto& name : names) {
    auto read = inspect(layout.storage / name);
    if (auto* failure = std::get_if<Failure>(&read)) return *failure;
    auto content = std::get<Content>(read);
    if (content == Content::Unreadable) {
      // `content` stays Unreadable after the move, so decide still restores when a copy exists.
      // Without one, the live name is left free.
      if (auto failure = set_aside(layout, name, now_ms)) return *failure;
    }
    const auto newest = newest_copy_of(layout, name, taken);
    switch (decide(content, newest.has_value())) {
      case Step::Leave:
        break;
      case Step::Copy:
        to_copy.push_back(name);
        break;
      case Step::Restore:
        if (auto failure = restore(layout, name, *newest)) return *failure;
        // Of several databases, the notice names the copy latest in the order of starts.
        if (!outcome.restored_from ||
            position(taken, *newest) > position(taken, *outcome.restored_from)) {
          outcome.restored_from = *newest;
        }
        break;
    }
  }
  // A start that had to restore copies nothing: its databases are the newest copy already,
  // and an older good copy must not be rotated out for it.
  if (!outcome.restored_from && !to_copy.empty()) {
    outcome.copy_failure = take_copies(layout, to_copy, now_ms);
  }
  // When no database held the list and none was restored, both sides are false, since no copy was
  // made or used.
  outcome.kept = outcome.restored_from.has_value() || (!to_copy.empty() && !outcome.copy_failure);
  return outcome;
}

}  // namespace norva::start_copies
