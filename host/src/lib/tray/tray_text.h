// The page's tray title, "● name · H:MM:SS" while a timer runs: what the tray item may show
// of it (panels draw the text on every change, and some cut it at the first NUL or let bidi
// controls reorder the rest of the panel), and the minute it tells.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norva {

// Titles longer than this many characters end in "…" at this length.
inline constexpr std::size_t kTrayTextLimit = 200;
// The longest running time kept whole at a title's end (" · " is not counted): years of hours.
inline constexpr std::size_t kTimeTailLimit = 16;

// `title` made safe to show: control characters (C0 with NUL, DEL, C1), line and paragraph
// separators and the bidi embedding, override and isolate controls each become a space;
// bytes that are not UTF-8 become U+FFFD; a title longer than kTrayTextLimit characters is
// cut on a character boundary and ends in "…". A title that ends in a running time
// (" · HH:MM:SS", hours of any width) keeps that time whole and only the text before it is cut.
// Reads no further than the limit needs.
std::string tray_text(std::string_view title);

// The minute of the hour in the running time a title ends in (" · H:MM:SS", hours of any
// width up to the kept length); nullopt when it ends in none.
std::optional<int> running_minute(std::string_view title);

}  // namespace norva
