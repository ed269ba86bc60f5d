/*
 * Each change here is made lasting by an fsync after it. To replace a file, the new bytes are
 * copied and flushed under a temporary name, renamed over the target, and the folders touched are
 * flushed too, since the rename itself lives in them. Functions stop at the first step that fails
 * and return its message, or nullopt when all went through; a copy that failed midway stays on the
 * disk.
 */
#include "lib/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "lib/fd.h"

namespace norva::file_ops {
namespace fs = std::filesystem;

namespace {

// `error` is errno taken at the call, before the string building here could change it.
FileError system_error(std::string_view doing, const fs::path& path, int error) {
  return {std::string(doing) + " " + path.string() + ": " + std::strerror(error)};
}

}  // namespace

std::optional<FileError> ensure_private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return FileError{"cannot create " + folder.string() + ": " + ec.message()};
  if (!fs::is_directory(folder, ec)) return FileError{folder.string() + " is not a folder"};
  // An existing folder keeps its old mode through create_directories, so the mode is set each
  // time; parents are left as they are.
  if (::chmod(folder.c_str(), 0700) != 0) return system_error("cannot protect", folder, errno);
  return std::nullopt;
}

std::optional<FileError> sync_path(const fs::path& path) {
  // Read-only is enough for fsync, and a folder cannot be opened for writing.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return system_error("cannot open", path, errno);
  if (::fsync(fd.get()) != 0) return system_error("cannot flush", path, errno);
  return std::nullopt;
}

std::optional<FileError> make_private_and_sync(const fs::path& file) {
  // The mode is set first so that the flush covers it as well.
  if (::chmod(file.c_str(), 0600) != 0) return system_error("cannot protect", file, errno);
  return sync_path(file);
}

std::optional<FileError> copy_durably(const fs::path& from, const fs::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return system_error("cannot open", from, errno);
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (out.get() < 0) return system_error("cannot create", to, errno);
  // An existing file keeps its mode through O_CREAT.
  if (::fchmod(out.get(), 0600) != 0) return system_error("cannot protect", to, errno);
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return system_error("cannot read", from, errno);
    if (got == 0) break;
    // A write may take fewer bytes than asked: of 65536, if 40000 go out, the next round writes
    // 25536 from offset 40000.
    for (ssize_t written = 0; written < got;) {
      const ssize_t put =
          ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return system_error("cannot write", to, errno);
      written += put;
    }
  }
  if (::fsync(out.get()) != 0) return system_error("cannot flush", to, errno);
  // Closing can still report a failed write, so its result counts before the copy is called done.
  if (out.close() != 0) return system_error("cannot write", to, errno);
  return std::nullopt;
}

std::optional<FileError> move_durably(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return FileError{"cannot move " + from.string() + " to " + to.string() + ": " +
                     std::strerror(errno)};
  }
  // A failure from here on comes after the rename: `to` already names the new file.
  if (auto failure = sync_path(to.parent_path())) return failure;
  if (from.parent_path() != to.parent_path()) return sync_path(from.parent_path());
  return std::nullopt;
}

}  // namespace norva::file_ops
