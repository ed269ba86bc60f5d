// The automatic backups of the task list: their names (tasks-YYYY-MM-DD.json) and which of
// them a folder keeps. Names and dates only; the files are handled in file_commands.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norva::backups {

using Date = std::chrono::year_month_day;

// Every backup of the last `days_kept` days is kept, and the newest of each of the
// `months_kept` calendar months before the current one.
inline constexpr int days_kept = 14;
inline constexpr int months_kept = 12;

// A real calendar day written exactly YYYY-MM-DD; nullopt for anything else.
std::optional<Date> parse_date(std::string_view text);
std::string format_date(Date date);

std::string file_name(Date date);  // "tasks-2026-12-14.json"
// The day in a backup's file name; nullopt for any name that is not exactly one (no folders,
// no other spellings, no impossible days).
std::optional<Date> date_of(std::string_view name);

// Of a folder's entry names, the backups to delete on `today`, oldest first. Names that are
// not a backup's are never among them; backups dated after `today` (the clock went back) are
// kept.
std::vector<std::string> to_delete(const std::vector<std::string>& names, Date today);

// The number of tasks in a backup's text: the length of an export's "tasks" list or of a
// bare stored list; nullopt when the text is neither.
std::optional<std::size_t> task_count(std::string_view text);

}  // namespace norva::backups
