#include "lib/data/file_checks.h"

#include <glib.h>

namespace norva::file_checks {
namespace {

constexpr std::size_t name_limit_bytes = 255;  // NAME_MAX on the usual file systems

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string_view> import_problem(std::string_view bytes) {
  if (bytes.size() > import_limit_bytes) return too_large_message;
  // With a length, GLib counts a NUL byte as invalid: a file with one is not text.
  if (!g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) return not_text_message;
  return std::nullopt;
}

std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (text.starts_with(mark)) text.remove_prefix(mark.size());
  return text;
}

std::string plain_file_name(std::string_view suggested) {
  std::string name;
  for (char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    name.push_back(c == '/' || c == '\\' ? '-' : c);
  }
  // Leading dots would hide the file (or name a folder: "." and "..").
  const auto start = name.find_first_not_of(". \t");
  name.erase(0, start == std::string::npos ? name.size() : start);
  while (!name.empty() && is_space(name.back())) name.pop_back();
  if (name.size() > name_limit_bytes) {
    std::size_t cut = name_limit_bytes;
    // Never split a character: back off over UTF-8 continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty() || !g_utf8_validate_len(name.data(), name.size(), nullptr)) {
    return "norva-export";
  }
  return name;
}

}  // namespace norva::file_checks
