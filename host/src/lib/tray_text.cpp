#include "lib/tray_text.h"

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

}  // namespace

std::string tray_text(std::string_view title) {
  std::string shown;
  std::size_t characters = 0;
  // The length of `shown` when it held kTrayTextLimit - 1 characters: where "…" goes.
  std::size_t cut = 0;
  while (!title.empty()) {
    if (characters == kTrayTextLimit) {
      shown.resize(cut);
      shown += kEllipsis;
      return shown;
    }
    if (characters == kTrayTextLimit - 1) cut = shown.size();
    const Decoded next = decode(title);
    if (!next.code_point) {
      shown += kReplacement;
    } else if (is_control(*next.code_point)) {
      shown += ' ';
    } else {
      shown += title.substr(0, next.length);
    }
    title.remove_prefix(next.length);
    ++characters;
  }
  return shown;
}

}  // namespace norva
