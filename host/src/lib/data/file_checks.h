// What the file commands accept from the page and from a file the user picked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norva::file_checks {

// The largest file an import reads; decimal, as the desktop's file manager counts.
inline constexpr std::size_t import_limit_bytes = 50'000'000;

inline constexpr std::string_view too_large_message =
    "This file is larger than 50 MB and can't be imported.";
inline constexpr std::string_view not_text_message = "This file is not text Norva can read.";

// The largest archive of older days kept: decades of heavy use fit many times over, and a
// page gone wrong cannot fill the disk through it.
inline constexpr std::size_t archive_limit_bytes = 200'000'000;

// nullopt when `bytes` may be handed to the page as text; else the message the page shows.
// Text is UTF-8 without NUL characters, at most the import limit long.
std::optional<std::string_view> import_problem(std::string_view bytes);

// `text` without a leading UTF-8 byte order mark, which some editors write and JSON refuses.
std::string_view without_byte_order_mark(std::string_view text);

// The page's suggested name as a plain file name for the save dialog: no folders, no control
// characters, not hidden, at most 255 bytes; a neutral name when nothing is left.
std::string plain_file_name(std::string_view suggested);

}  // namespace norva::file_checks
