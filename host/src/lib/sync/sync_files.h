// The file steps of sync, inside the sync folder's norva/ folder: a folder per device, each
// holding that device's files. Another machine's sync engine writes here too, so nothing here
// follows a symbolic link (a link in the folder could point anywhere), and what is written is
// flushed before it is told done. Errors carry the system's reason only; the caller says which
// file it was about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/sync/sync_names.h"
#include "shell/shell.h"

namespace norva::sync_files {

// The most one read answers; the page reads on from where it ended.
inline constexpr std::size_t read_limit_bytes = 16 * 1024 * 1024;
// The most one listing answers.
inline constexpr std::size_t list_limit = 10'000;

struct Listed {
  std::string name;  // "<device>/<file>"
  std::uint64_t size = 0;
};

struct Listing {
  std::vector<Listed> files;  // by name
  bool truncated = false;     // there were more than list_limit
};

// The regular files directly in each folder in `norva` (hidden ones too; links, and names that
// are not UTF-8, passed over).
std::variant<Listing, shell::Error> list(const std::filesystem::path& norva);

struct Read {
  std::string content;     // UTF-8 text
  std::uint64_t size = 0;  // the file's size
};

// The file's bytes from `offset`, at most `limit` of them, ending on a whole character: the
// start of a character still being copied is left for the next read. Text that is not UTF-8
// is an error (a NUL byte, which a power cut can leave at the end of an appended file, is not).
std::variant<Read, shell::Error> read(const std::filesystem::path& norva, sync_names::Name name,
                                      std::uint64_t offset, std::size_t limit = read_limit_bytes);

// Adds `text` at the end of the file, making its device's folder and the file as needed, and
// flushes it (and the folders it made). All of it or none: a write cut short is taken back.
// Answers the file's new size.
std::variant<std::uint64_t, shell::Error> append(const std::filesystem::path& norva,
                                                 sync_names::Name name, std::string_view text);

// Replaces the file with `text` whole or not at all: a temporary file in the same folder,
// flushed, then renamed over it, and the folder flushed.
std::optional<shell::Error> replace(const std::filesystem::path& norva, sync_names::Name name,
                                    std::string_view text);

// Removes the file; one already gone is not an error.
std::optional<shell::Error> remove(const std::filesystem::path& norva, sync_names::Name name);

// The length of `bytes` up to the end of its last whole character, when everything after that
// is the start of one; nullopt when `bytes` is not UTF-8. NUL bytes count as characters.
std::optional<std::size_t> whole_text_length(std::string_view bytes);

}  // namespace norva::sync_files
