// The file steps of the file commands. Errors carry the system's reason only; the caller says
// which file it was about.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace norva::file_io {

// Replaces `path` with `bytes` whole or not at all: GIO writes a temporary file in the same
// folder and renames it over `path`; the result is flushed to the disk. `user_only`: the file
// is made 0600 (else a new file gets the usual mode and a replaced one keeps its own).
std::optional<shell::Error> replace_contents(const std::filesystem::path& path,
                                             std::string_view bytes, bool user_only);

// The first `limit` bytes of a regular file (more are not read). `follow_links`: false
// refuses a symbolic link.
std::variant<std::string, shell::Error> read_start(const std::filesystem::path& path,
                                                   std::size_t limit, bool follow_links);

// Creates `folder` and missing parents (0700) and makes `folder` itself 0700.
std::optional<shell::Error> ensure_private_folder(const std::filesystem::path& folder);

}  // namespace norva::file_io
