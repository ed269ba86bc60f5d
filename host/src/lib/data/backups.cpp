/*
 * Turns backup file names into dates, times and causes and back, picks the names a folder can
 * lose, and counts the tasks in a backup's text. Names pass through parse_name first, so date_of
 * and to_delete work only on what it accepts, and age_key gives the one order that newer and the
 * sort in to_delete share. The task counter is separate: it follows the parser's events and keeps
 * only depths and flags. Nothing here touches the disk or the clock; names, text and today's date
 * come from the caller.
 */
#include "lib/data/backups.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

namespace norva::backups {
namespace {

using namespace std::chrono;

// Written by file_name and required by parse_name. With either changed, backups already on disk
// would no longer be recognised, and to_delete would pass over them for good.
constexpr std::string_view prefix = "tasks-";
constexpr std::string_view suffix = ".json";

// True for empty text as well, so callers check the length themselves.
bool digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks neither for digits nor for overflow: callers run digits first and pass at most six
// characters.
int number(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// Months since year 0, so that neighbouring months differ by one across a year's end.
int month_index(Date date) {
  // December 2025 gives 2025 * 12 + 12 = 24312 and January 2026 gives 24313.
  return static_cast<int>(date.year()) * 12 + static_cast<int>(static_cast<unsigned>(date.month()));
}

}  // namespace

std::optional<Date> parse_date(std::string_view text) {
  // The length is tested first because the indexing and the substr calls below rely on all ten
  // characters being there.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  const Date date{year{number(y)}, month{static_cast<unsigned>(number(m))},
                  day{static_cast<unsigned>(number(d))}};
  // Digits alone let 2026-02-30 through; ok() knows the length of each month and leap years.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string format_date(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<Cause> parse_cause(std::string_view text) {
  if (text == "merge") return Cause::Merge;
  if (text == "replace") return Cause::Replace;
  if (text == "clear") return Cause::Clear;
  return std::nullopt;
}

std::string_view cause_name(Cause cause) {
  switch (cause) {
    case Cause::Merge:
      return "merge";
    case Cause::Replace:
      return "replace";
    case Cause::Clear:
      return "clear";
  }
  return "merge";
}

std::string format_time(TimeOfDay time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

std::string file_name(Date date) {
  return std::string(prefix) + format_date(date) + std::string(suffix);
}

std::string file_name(const Backup& backup) {
  // Time and cause count only together; with one of them missing the name is that of the day's own
  // backup.
  if (!backup.time || !backup.cause) return file_name(backup.date);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "-%02d%02d%02d-", backup.time->hour, backup.time->minute,
                backup.time->second);
  std::string name(prefix);
  name.append(format_date(backup.date)).append(stamp).append(cause_name(*backup.cause));
  // The first copy of a second carries no number, the next ends in -2, as in
  // tasks-2026-12-14-091502-merge-2.json.
  if (backup.copy > 1) name.append("-").append(std::to_string(backup.copy));
  return name.append(suffix);
}

std::optional<Backup> parse_name(std::string_view name) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(suffix.size());
  // A shorter name is no danger here: substr gives what there is and parse_date refuses it by its
  // length.
  auto date = parse_date(name.substr(0, 10));
  if (!date) return std::nullopt;
  Backup backup{.date = *date};
  if (name.size() == 10) return backup;
  // "-HHMMSS-cause" and an optional "-n".
  if (name.size() < 19 || name[10] != '-' || name[17] != '-') return std::nullopt;
  // The day fills positions 0 to 9, the time 11 to 16 and the cause starts at 18, with dashes at
  // 10 and 17.
  const auto stamp = name.substr(11, 6);
  if (!digits(stamp)) return std::nullopt;
  const TimeOfDay time{number(stamp.substr(0, 2)), number(stamp.substr(2, 2)),
                       number(stamp.substr(4, 2))};
  if (time.hour > 23 || time.minute > 59 || time.second > 59) return std::nullopt;
  auto rest = name.substr(18);
  const auto dash = rest.find('-');
  // Without a second dash, find gives npos and substr takes all the rest. This works as long as no
  // cause name holds a dash.
  const auto cause = parse_cause(rest.substr(0, dash));
  if (!cause) return std::nullopt;
  backup.time = time;
  backup.cause = cause;
  if (dash != std::string_view::npos) {
    const auto copy = rest.substr(dash + 1);
    // A plain number from 2, as file_name writes it; no leading zeros.
    if (copy.empty() || copy.size() > 6 || !digits(copy) || copy[0] == '0') return std::nullopt;
    backup.copy = number(copy);
    // file_name never writes -1, so accepting it would give the first copy two spellings.
    if (backup.copy < 2) return std::nullopt;
  }
  return backup;
}

std::optional<Date> date_of(std::string_view name) {
  auto backup = parse_name(name);
  if (!backup) return std::nullopt;
  return backup->date;
}

namespace {

// Oldest first: the day, then the day's own backup, then the copies before actions in order.
auto age_key(const Backup& b) {
  // false sorts before true, which puts the day's own backup ahead of its copies. The cause is not
  // part of the key, so copies that differ only in cause compare as equal.
  return std::tuple{sys_days{b.date}, b.time.has_value(), b.time.value_or(TimeOfDay{}), b.copy};
}

}  // namespace

bool newer(const Backup& a, const Backup& b) { return age_key(a) > age_key(b); }

std::vector<std::string> to_delete(const std::vector<std::string>& names, Date today) {
  std::vector<std::pair<Backup, std::string>> found;
  for (const auto& name : names) {
    if (auto backup = parse_name(name)) found.emplace_back(*backup, name);
  }
  if (found.empty()) return {};
  // The swapped arguments turn newer into oldest first. The order of the result, found.back() as
  // the newest, and the month map below all depend on it.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return newer(b.first, a.first); });

  const sys_days now{today};
  if ((now - sys_days{found.back().first.date}).count() > days_kept) return {};

  std::map<int, Date> newest_of_month;
  // Later entries overwrite earlier ones, so each month ends up with its newest day.
  for (const auto& [backup, name] : found) newest_of_month[month_index(backup.date)] = backup.date;

  const int this_month = month_index(today);
  std::vector<std::string> doomed;
  for (const auto& [backup, name] : found) {
    const Date date = backup.date;
    // With today 2026-12-20, the 7th is 13 days old and kept, while the 6th is 14 days old and
    // goes on to the month rule. A date after today gives a negative age and is kept.
    if ((now - sys_days{date}).count() < days_kept) continue;
    const int month = month_index(date);
    // In December 2026 this covers December 2025 to November 2026. Comparing days, not names,
    // keeps every copy of a month's newest day.
    if (month < this_month && month >= this_month - months_kept && newest_of_month[month] == date) {
      continue;
    }
    doomed.push_back(name);
  }
  return doomed;
}

namespace {

// Counts the elements of the top-level list, or of the list under the top-level object's
// "tasks" (the last such key, as a parser that builds the document keeps the last).
class TaskCounter final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<std::size_t> count() const {
    return counted_ ? std::optional(count_) : std::nullopt;
  }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    // Counted before the depth rises, since the object is itself an element of the list around it.
    value();
    if (depth_ == 0) top_is_object_ = true;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    value();
    // The list counted: a bare list, or the value of the top-level object's "tasks".
    if (depth_ == 0 || (depth_ == 1 && at_tasks_)) {
      counted_ = counting_ = true;
      count_ = 0;
      list_depth_ = depth_;
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    // The depth is lowered first, so it matches only when the counted list itself closes; lists
    // nested inside it end deeper and leave counting on.
    if (depth_ == list_depth_) counting_ = false;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1 && top_is_object_) {
      at_tasks_ = name == "tasks";
      // A later "tasks" that is not a list undoes an earlier one's count.
      if (at_tasks_) counted_ = false;
    }
    return true;
  }
  // Stops the parse and makes sax_parse return false, so a count begun before the bad text is
  // discarded.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A value starts here: one more element when it is directly in the list counted.
  bool value() {
    // In {"tasks": [{"id": 1}, [2, 3]]} the list starts at depth 1, so values starting at depth 2
    // count: the object and the inner list, giving 2. The values 1, 2 and 3 start at depth 3 and
    // do not.
    if (counting_ && depth_ == list_depth_ + 1) ++count_;
    return true;
  }

  std::size_t depth_ = 0;
  bool top_is_object_ = false;
  bool at_tasks_ = false;
  bool counting_ = false;       // inside the list counted
  std::size_t list_depth_ = 0;  // where that list is a value
  bool counted_ = false;
  std::size_t count_ = 0;
};

}  // namespace

std::optional<std::size_t> task_count(std::string_view text) {
  TaskCounter counter;
  // False means the text is not JSON. Valid JSON can still have no count, while an empty list
  // counts as 0.
  if (!nlohmann::json::sax_parse(text, &counter)) return std::nullopt;
  return counter.count();
}

}  // namespace norva::backups
