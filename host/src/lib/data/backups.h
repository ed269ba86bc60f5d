// The automatic backups of the task list: their names and which of them a folder keeps. Names
// and dates only; the files are handled in file_commands.
//
// A day's backup is tasks-YYYY-MM-DD.json. A copy taken before an action that replaces the list
// is tasks-YYYY-MM-DD-HHMMSS-<cause>.json (with -2, -3, … when one of that second exists), so a
// second such action on the same day never overwrites the copy taken before the first.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norva::backups {

using Date = std::chrono::year_month_day;

// What a copy was taken before.
enum class Cause { Merge, Replace, Clear };

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
  auto operator<=>(const TimeOfDay&) const = default;
};

// What a backup's file name says.
struct Backup {
  Date date;
  std::optional<TimeOfDay> time;  // set for copies before an action, with `cause`
  std::optional<Cause> cause;
  int copy = 1;  // the n of a "-n" suffix
};

// Every backup of the last `days_kept` days is kept, and the newest of each of the
// `months_kept` calendar months before the current one.
inline constexpr int days_kept = 14;
inline constexpr int months_kept = 12;

// A real calendar day written exactly YYYY-MM-DD; nullopt for anything else.
std::optional<Date> parse_date(std::string_view text);
std::string format_date(Date date);

// The causes as the page and the file names write them.
inline constexpr std::string_view cause_names[] = {"merge", "replace", "clear"};
std::optional<Cause> parse_cause(std::string_view text);  // one of cause_names
std::string_view cause_name(Cause cause);
std::string format_time(TimeOfDay time);  // "HH:MM:SS"

std::string file_name(Date date);  // "tasks-2026-12-14.json"
std::string file_name(const Backup& backup);
// What a backup's file name says; nullopt for any name that is not exactly one (no folders,
// no other spellings, no impossible days or times).
std::optional<Backup> parse_name(std::string_view name);
std::optional<Date> date_of(std::string_view name);

// Newest first: by day, and within a day the copies before actions (latest first) come before
// the day's own backup, which is written when the day's first window opens.
bool newer(const Backup& a, const Backup& b);

// Of a folder's entry names, the backups to delete on `today` (the host's own date), oldest
// first. Names that are not a backup's are never among them; backups dated after `today` (the
// clock went back) are kept; every copy of a kept day is kept. Nothing is deleted when `today`
// is more than `days_kept` days past the newest backup: a clock set far ahead (or a long time
// away) must not sweep two weeks of backups away in one go.
std::vector<std::string> to_delete(const std::vector<std::string>& names, Date today);

// The number of tasks in a backup's text: the length of an export's "tasks" list or of a
// bare stored list; nullopt when the text is neither, or not JSON. Counted as the text is
// read, without building the document: a backup may be 50 MB.
std::optional<std::size_t> task_count(std::string_view text);

}  // namespace norva::backups
