// Copies of the page's local-storage databases, taken at each start before WebKit opens them,
// and their restore when a database comes back missing or without the task list.
//
// WebKit keeps one SQLite database per origin ("<origin>.localstorage", table ItemTable). When
// it cannot open one (a full disk, a damaged file) it deletes it and starts afresh, and the page
// then sees no task list and seeds the sample tasks: the copies are what brings the list back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norva::start_copies {

// Copies of this many starts are kept, the newest ones.
inline constexpr std::size_t kept_starts = 3;
// The page's storage key for the task list.
inline constexpr std::string_view tasks_key = "norva-tasks";

// What a storage database holds, as far as a start cares.
enum class Content {
  Missing,     // no file
  Empty,       // a file of no bytes, or a database without the task list
  Tasks,       // a database that holds the task list
  Unreadable,  // not a database, or a damaged one
};

// What a start does with one database.
enum class Step {
  Leave,    // nothing to keep and nothing to bring back: a first run
  Copy,     // it holds the list: copy it aside
  Restore,  // put the newest copy back before WebKit opens it
};

Step decide(Content live, bool copy_exists);

// One start's copy: its place in the order of starts and its start time (epoch ms, which names
// its folder). The order is the sequence, not the time: a clock that ran ahead at one start
// must not make that copy outlive every later one. Copies written before the sequence was kept
// have sequence 0 and are ordered among themselves by time.
struct Copy {
  std::int64_t sequence = 0;
  std::int64_t taken_ms = 0;
  auto operator<=>(const Copy&) const = default;
};

// The start times of the copies to delete so that the newest `keep` (by sequence) remain.
std::vector<std::int64_t> to_drop(std::vector<Copy> taken, std::size_t keep = kept_starts);

struct Layout {
  std::filesystem::path storage;  // WebKit's local-storage folder
  std::filesystem::path copies;   // one folder per start, named by its epoch ms, holding a
                                  // "sequence" file with its number in the order of starts
};

struct Outcome {
  // The start time of the copy that was put back, when one was.
  std::optional<std::int64_t> restored_from;
  // Taking this start's copy failed: the database itself is untouched and the older copies are
  // kept, so the program may go on; the text says why.
  std::optional<std::string> copy_failure;
  // The databases that hold the list are, as WebKit will open them, in a copy: this start's,
  // or the one just restored from.
  bool kept = false;
};

// A failure that would leave a database in doubt: the program must not open it.
struct Failure {
  std::string message;
};

// Runs a start's steps over every database in `layout.storage` and every one the copies know.
// A file that is not a database is moved aside into the copies folder first, never deleted.
std::variant<Outcome, Failure> keep_or_restore(const Layout& layout, std::int64_t now_ms);

// Reads what a database holds; a failure to read it (other than its being damaged) is a Failure.
std::variant<Content, Failure> inspect(const std::filesystem::path& database);

// Start times of the complete copies, oldest first (by sequence).
std::vector<std::int64_t> list_copies(const std::filesystem::path& copies);

}  // namespace norva::start_copies
