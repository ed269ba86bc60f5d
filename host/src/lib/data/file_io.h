// The host's file steps, each correct across a crash or a power cut: data reaches the disk before
// a rename makes it visible, and what is private is readable by the user only.
// replace_contents and read_start answer the system's reason only (the caller names the file for
// the user); the other steps name the path they failed on.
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

// Creates `folder` and missing parents and makes `folder` itself 0700.
std::optional<shell::Error> ensure_private_folder(const std::filesystem::path& folder);

// Makes a file 0600 and flushes it to the disk.
std::optional<shell::Error> make_private_and_sync(const std::filesystem::path& file);

// Flushes a file or folder to the disk.
std::optional<shell::Error> sync_path(const std::filesystem::path& path);

// Writes a 0600 copy of `from` at `to` (replacing it) and flushes it; `to` is a temporary
// name that `move_durably` then puts in place.
std::optional<shell::Error> copy_durably(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

// Renames within one file system and flushes the folders that changed.
std::optional<shell::Error> move_durably(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

}  // namespace norva::file_io
