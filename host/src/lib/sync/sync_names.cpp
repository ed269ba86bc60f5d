/*
 * Decides which names the sync commands accept, by looking at the text alone and never at the
 * disk. split cuts a name into folder and file, and the journal and whole-file checks build on it
 * with stricter rules for both halves.
 */
#include "lib/sync/sync_names.h"

#include <algorithm>

namespace norva::sync_names {
namespace {

bool is_part(std::string_view part) {
  // The length 2 is given because the literal holds a NUL, which would otherwise end the set after
  // the slash.
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A segment's number as the page writes it: 0, or 1 to 9 digits without a leading zero, so one
// number has one name.
bool is_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return false;
  if (digits.size() > 1 && digits.front() == '0') return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<prefix><n><suffix>"
bool is_numbered(std::string_view file, std::string_view prefix, std::string_view suffix) {
  // At least one character must be left for the number: "journal-.jsonl" is just prefix and
  // suffix, 8 + 6 = 14, and is refused.
  if (file.size() <= prefix.size() + suffix.size()) return false;
  if (!file.starts_with(prefix) || !file.ends_with(suffix)) return false;
  return is_number(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
}

}  // namespace

std::optional<Name> split(std::string_view name) {
  // Cut at the first slash, so a deeper path fails: "a/b/c" gives the file "b/c", which is_part
  // refuses for its slash.
  const auto slash = name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  Name parts{name.substr(0, slash), name.substr(slash + 1)};
  if (!is_part(parts.device) || !is_part(parts.file)) return std::nullopt;
  return parts;
}

bool is_device(std::string_view device) {
  return !device.empty() && device.size() <= 64 &&
         std::all_of(device.begin(), device.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-';
         });
}

// "pc-1/journal-12.jsonl" passes; "pc-1/journal-012.jsonl" fails on the leading zero.
bool is_journal(std::string_view name) {
  const auto parts = split(name);
  return parts && is_device(parts->device) && is_numbered(parts->file, "journal-", ".jsonl");
}

bool is_replaced_whole(std::string_view name) {
  const auto parts = split(name);
  return parts && is_device(parts->device) &&
         (parts->file == "device.json" || is_numbered(parts->file, "snapshot-", ".json"));
}

}  // namespace norva::sync_names
