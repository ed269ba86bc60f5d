#include "lib/tray/tray_text.h"

#include <cstdint>
#include <optional>

namespace norva {
namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kReplacement = "\uFFFD";

struct Decoded {
  std::optional<char32_t> code_point;  // nullopt: not UTF-8
  std::size_t length;                  // bytes read, at least 1
};

// One character from the front of `text`; a byte that cannot start or continue a valid
// sequence (overlong forms and surrogates included) counts as one invalid character.
Decoded decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {std::nullopt, 1};
  }
  if (text.size() < length) return {std::nullopt, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {std::nullopt, 1};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {std::nullopt, 1};
  }
  return {value, length};
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||  // C0, DEL, C1
         c == 0x2028 || c == 0x2029 ||            // line and paragraph separators
         (c >= 0x202A && c <= 0x202E) ||          // bidi embeddings and overrides
         (c >= 0x2066 && c <= 0x2069);            // bidi isolates
}

// `text` made safe, cut to at most `limit` characters with "…" as the last one when longer.
std::string bounded(std::string_view text, std::size_t limit) {
  std::string shown;
  std::size_t characters = 0;
  // The length of `shown` when it held limit - 1 characters: where "…" goes.
  std::size_t cut = 0;
  while (!text.empty()) {
    if (characters == limit) {
      shown.resize(cut);
      shown += kEllipsis;
      return shown;
    }
    if (characters == limit - 1) cut = shown.size();
    const Decoded next = decode(text);
    if (!next.code_point) {
      shown += kReplacement;
    } else if (is_control(*next.code_point)) {
      shown += ' ';
    } else {
      shown += text.substr(0, next.length);
    }
    text.remove_prefix(next.length);
    ++characters;
  }
  return shown;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The running time at the end of a title, " · H…H:MM:SS" (ASCII after the separator), or
// empty when the title does not end in one.
std::string_view time_tail(std::string_view title) {
  constexpr std::string_view separator = " \u00B7 ";
  const std::size_t at = title.rfind(separator);
  if (at == std::string_view::npos) return {};
  const std::string_view time = title.substr(at + separator.size());
  if (time.size() < 8 || time.size() > kTimeTailLimit) return {};
  const std::size_t n = time.size();
  if (time[n - 3] != ':' || time[n - 6] != ':') return {};
  for (std::size_t i = 0; i < n; ++i) {
    if (i != n - 3 && i != n - 6 && !is_digit(time[i])) return {};
  }
  return title.substr(at);
}

int two_digits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

}  // namespace

std::string tray_text(std::string_view title) {
  // The running time is what changes every second: a long name is cut, never the time, so
  // the label and the running icon keep moving.
  const std::string_view tail = time_tail(title);
  if (tail.empty()) return bounded(title, kTrayTextLimit);
  const std::string_view head = title.substr(0, title.size() - tail.size());
  // The tail is " · " (3 characters) and ASCII digits and colons.
  const std::size_t tail_characters = tail.size() - 1;
  return bounded(head, kTrayTextLimit - tail_characters) + std::string(tail);
}

std::optional<int> running_minute(std::string_view title) {
  const std::string_view tail = time_tail(title);
  if (tail.empty()) return std::nullopt;
  const int minute = two_digits(tail.substr(tail.size() - 5));
  if (minute > 59) return std::nullopt;
  return minute;
}

}  // namespace norva
