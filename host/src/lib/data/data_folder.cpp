#include "lib/data/data_folder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "lib/data/start_copies.h"

namespace norva::data_folder {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t mebibyte = 1024 * 1024;
// Room for what opening the databases and the session's first saves write besides the list
// itself: SQLite's shared-memory index (32 KiB) and log headers, WebKit's other small stores in
// the folder, the start copy's folder entries. A typical list is tens of KiB, so 8 MiB covers
// hundreds of saves before SQLite folds its log back, and is nothing on any disk.
constexpr std::uint64_t fixed_margin = 8 * mebibyte;
// Files this start and WebKit create: a copy per database, logs, temporary names.
constexpr std::uint64_t inodes_needed = 16;

std::string mib(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / mebibyte);
  return text;
}

shell::Error cannot_create(const fs::path& folder, const std::string& reason) {
  return {"Norva cannot create its data folder\n" + folder.string() + "\n\n" + reason + "."};
}

shell::Error read_only(const fs::path& folder, int error) {
  return {"Norva's data folder cannot be written:\n" + folder.string() + "\n\n(" +
          std::strerror(error) +
          ") Every change you make would be lost. Make the folder writable and start Norva "
          "again."};
}

shell::Error no_room(const fs::path& folder, const Space& space, std::uint64_t needed) {
  const bool inodes = space.total_inodes != 0 && space.available_inodes < inodes_needed;
  const std::string shortage = inodes ? "no more files can be created there"
                                      : mib(space.available_bytes) + " free, " + mib(needed) +
                                            " needed to open your stored tasks safely";
  return {"The disk that holds Norva's data folder is full:\n" + folder.string() + "\n\n" +
          shortage + ". Free some space and start Norva again."};
}

shell::Error unsafe_storage(const fs::path& storage, const std::string& reason) {
  return {"Norva cannot safely open your stored tasks in\n" + storage.string() + "\n\n" + reason +
          "."};
}

// Creating a file is the one sure test: permissions, a read-only mount, root's exceptions,
// access control lists and quotas all have their say in it.
std::optional<int> write_refused(const fs::path& folder) {
  std::string name = (folder / ".norva-write-test-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(name.c_str());
  return std::nullopt;
}

std::uint64_t bytes_in(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) total += entry.file_size(ec);
  }
  return total;
}

std::optional<std::string> make_private(const fs::path& storage) {
  std::error_code ec;
  if (!fs::is_directory(storage, ec)) return std::nullopt;
  if (::chmod(storage.c_str(), 0700) != 0) return std::strerror(errno);
  for (const auto& entry : fs::directory_iterator(storage, ec)) {
    if (entry.is_regular_file(ec) && ::chmod(entry.path().c_str(), 0600) != 0) {
      return entry.path().string() + ": " + std::strerror(errno);
    }
  }
  return std::nullopt;
}

}  // namespace

// Twice the databases: this start writes a copy of them, and a save of the whole list goes to
// SQLite's write-ahead log in full before it is folded back into the database.
std::uint64_t bytes_needed(std::uint64_t storage_bytes) { return fixed_margin + 2 * storage_bytes; }

bool enough_space(const Space& space, std::uint64_t storage_bytes) {
  if (space.total_inodes != 0 && space.available_inodes < inodes_needed) return false;
  return space.available_bytes >= bytes_needed(storage_bytes);
}

std::variant<Prepared, shell::Error> prepare(const fs::path& folder, std::int64_t now_ms) {
  const fs::path storage = folder / "localstorage";
  const fs::path copies = folder / "start-copies";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return cannot_create(folder, ec.message());
  if (!fs::is_directory(folder, ec)) return cannot_create(folder, "a file has its name");

  for (const auto& needs_writing : {folder, storage}) {
    if (!fs::exists(needs_writing, ec)) continue;
    if (auto error = write_refused(needs_writing)) return read_only(needs_writing, *error);
  }
  if (::chmod(folder.c_str(), 0700) != 0) {
    return unsafe_storage(folder,
                          std::string("it cannot be made private: ") + std::strerror(errno));
  }
  if (auto failure = make_private(storage)) {
    return unsafe_storage(storage, "it cannot be made private: " + *failure);
  }

  std::uint64_t storage_bytes = bytes_in(storage);
  if (auto taken = start_copies::list_copies(copies); !taken.empty()) {
    storage_bytes = std::max(storage_bytes, bytes_in(copies / std::to_string(taken.back())));
  }
  struct statvfs numbers {};
  if (::statvfs(folder.c_str(), &numbers) != 0) {
    return unsafe_storage(folder,
                          std::string("its free space cannot be read: ") + std::strerror(errno));
  }
  const Space space{
      .available_bytes = static_cast<std::uint64_t>(numbers.f_bavail) * numbers.f_frsize,
      .available_inodes = numbers.f_favail,
      .total_inodes = numbers.f_files,
  };
  if (!enough_space(space, storage_bytes)) {
    return no_room(folder, space, bytes_needed(storage_bytes));
  }

  auto outcome = start_copies::keep_or_restore({.storage = storage, .copies = copies}, now_ms);
  if (auto* failure = std::get_if<start_copies::Failure>(&outcome)) {
    return unsafe_storage(storage, failure->message);
  }
  auto& done = std::get<start_copies::Outcome>(outcome);
  return Prepared{.restored_from = done.restored_from,
                  .warning = done.copy_failure,
                  .start_copy_kept = done.kept};
}

}  // namespace norva::data_folder
