// Small file steps that stay correct across a crash or a power cut: data reaches the disk
// before a rename makes it visible, and what is written is readable by the user only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace norva::file_ops {

struct FileError {
  std::string message;  // names the path and the system's reason
};

// Creates the folder (and missing parents) and makes it 0700.
std::optional<FileError> ensure_private_folder(const std::filesystem::path& folder);

// Makes a file 0600 and flushes it to the disk.
std::optional<FileError> make_private_and_sync(const std::filesystem::path& file);

// Flushes a file or folder to the disk.
std::optional<FileError> sync_path(const std::filesystem::path& path);

// Writes a 0600 copy of `from` at `to` (replacing it) and flushes it; `to` is a temporary
// name that `move_durably` then puts in place.
std::optional<FileError> copy_durably(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// Renames within one file system and flushes the folders that changed.
std::optional<FileError> move_durably(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

}  // namespace norva::file_ops
