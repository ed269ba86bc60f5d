/*
 * Names a backup after its day, reads the day back out of a name, and picks the names in a folder
 * that have aged out. The name is the only source: date_of strips the prefix and suffix and gives
 * the rest to parse_date, and to_delete works on those dates alone, so a name that does not parse
 * cannot be picked.
 */
#include "lib/backups.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

namespace norva::backups {
namespace {

using namespace std::chrono;

constexpr std::string_view prefix = "tasks-";
constexpr std::string_view suffix = ".json";

// True for empty text too; parse_date fixes the length first.
bool digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// Months since year 0, so that neighbouring months differ by one across a year's end.
int month_index(Date date) {
  // December 2025 gives 24312, January 2026 gives 24313.
  return static_cast<int>(date.year()) * 12 + static_cast<int>(static_cast<unsigned>(date.month()));
}

}  // namespace

std::optional<Date> parse_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  const Date date{year{number(y)}, month{static_cast<unsigned>(number(m))},
                  day{static_cast<unsigned>(number(d))}};
  // Digits alone would let 2026-02-30 through; ok() knows how long the month is.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string format_date(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string file_name(Date date) {
  return std::string(prefix) + format_date(date) + std::string(suffix);
}

std::optional<Date> date_of(std::string_view name) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(suffix.size());
  return parse_date(name);
}

std::vector<std::string> to_delete(const std::vector<std::string>& names, Date today) {
  std::vector<std::pair<Date, std::string>> found;
  for (const auto& name : names) {
    if (auto date = date_of(name)) found.emplace_back(*date, name);
  }
  // Oldest first, so the last write to a month's entry below is its newest day.
  std::sort(found.begin(), found.end());
  std::map<int, Date> newest_of_month;
  for (const auto& [date, name] : found) newest_of_month[month_index(date)] = date;

  const sys_days now{today};
  const int this_month = month_index(today);
  std::vector<std::string> doomed;
  for (const auto& [date, name] : found) {
    // A date after today has a negative age and is kept. On 2026-12-14, 2026-12-01 is 13 days old
    // and stays; 2026-11-30 is 14 and must pass the month rule.
    if ((now - sys_days{date}).count() < days_kept) continue;
    const int month = month_index(date);
    // In December 2026 the range runs from December 2025 to November 2026.
    if (month < this_month && month >= this_month - months_kept && newest_of_month[month] == date) {
      continue;
    }
    doomed.push_back(name);
  }
  return doomed;
}

std::optional<std::size_t> task_count(std::string_view text) {
  // Broken text parses to a discarded value, neither array nor object, so it ends as nullopt.
  const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_array()) return parsed.size();
  if (parsed.is_object()) {
    auto tasks = parsed.find("tasks");
    if (tasks != parsed.end() && tasks->is_array()) return tasks->size();
  }
  return std::nullopt;
}

}  // namespace norva::backups
