// The web views' data folder, made safe to open before WebKit touches it: it exists, only the
// user can read it, it can be written, it has room for the storage databases to open, and
// those databases have been copied aside (or brought back from a copy).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "shell/shell.h"

namespace norva::data_folder {

// What statvfs says about the folder's file system, for the unprivileged user.
struct Space {
  std::uint64_t available_bytes = 0;
  std::uint64_t available_inodes = 0;
  std::uint64_t total_inodes = 0;  // 0: the file system does not count inodes
};

// Room a start needs beside `storage_bytes`, the size of the storage databases with their
// write-ahead logs (or of their newest copy, if larger).
std::uint64_t bytes_needed(std::uint64_t storage_bytes);
bool enough_space(const Space& space, std::uint64_t storage_bytes);

struct Prepared {
  // The start time (epoch ms) of the copy the storage was restored from, when it was.
  std::optional<std::int64_t> restored_from;
  // Something failed that leaves the stored data intact (this start's copy could not be taken).
  std::optional<std::string> warning;
  // The stored list as the page will read it is kept in a start copy.
  bool start_copy_kept = false;
};

// Checks and prepares `folder` for WebKit; an error says what is wrong and where, for a person.
std::variant<Prepared, shell::Error> prepare(const std::filesystem::path& folder,
                                             std::int64_t now_ms);

}  // namespace norva::data_folder
