/*
 * Reads, replaces, copies and moves files with POSIX calls, leaving whole-file replacement to GIO,
 * and hands a failed step back as a value. New contents reach their place by two routes:
 * replace_contents does it in one call, while copy_durably fills and flushes a temporary that
 * move_durably then renames, in that order. The functions share no state; descriptors sit in an
 * Fd, so an early return closes them.
 */
#include "lib/data/file_io.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "lib/data/fd.h"

namespace norva::file_io {
namespace {

// The number comes in as an argument, so errno is read before the caller's Fd closes and can
// change it.
shell::Error system_error(int error) { return {std::strerror(error)}; }

// What a step that names its file says: "cannot <doing> <path>: <reason>".
shell::Error system_error(std::string_view doing, const std::filesystem::path& path, int error) {
  return {std::string(doing) + " " + path.string() + ": " + std::strerror(error)};
}

// The reason only, for replace_contents, whose caller names the file.
std::optional<shell::Error> sync(const std::filesystem::path& path) {
  // Read-only is enough for fsync, and a folder cannot be opened for writing.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) return system_error(errno);
  return std::nullopt;
}

}  // namespace

std::optional<shell::Error> replace_contents(const std::filesystem::path& path,
                                             std::string_view bytes, bool user_only) {
  // GIO gives the new file the mode of the one it replaces, whatever the flags say: a file
  // that must be private is made so before it is replaced.
  if (user_only && ::chmod(path.c_str(), 0600) != 0 && errno != ENOENT) {
    // A missing file is no failure: on a first write there is nothing to protect yet, and
    // G_FILE_CREATE_PRIVATE covers the new one.
    return system_error(errno);
  }
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  // With a null etag GIO does not check whether the file changed meanwhile: the last writer wins.
  const bool written = g_file_replace_contents(
      file, bytes.data(), bytes.size(), /*etag=*/nullptr, /*make_backup=*/FALSE,
      user_only ? G_FILE_CREATE_PRIVATE : G_FILE_CREATE_NONE, /*new_etag=*/nullptr, nullptr,
      &error);
  g_object_unref(file);
  if (!written) {
    // The message is copied here because g_error_free releases it.
    shell::Error failure{error ? error->message : "the file cannot be written"};
    if (error) g_error_free(error);
    return failure;
  }
  // GIO flushes the temporary file only when it replaces a non-empty one: a new file and the
  // folder's new entry are flushed here.
  if (auto failure = sync(path)) return failure;
  return sync(path.parent_path());
}

std::variant<std::string, shell::Error> read_start(const std::filesystem::path& path,
                                                   std::size_t limit, bool follow_links) {
  // Non-blocking, so that a named pipe cannot hold the main loop before it is refused.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  // This refuses a link only as the last part of the path; linked folders on the way are still
  // followed.
  if (!follow_links) flags |= O_NOFOLLOW;
  Fd fd(::open(path.c_str(), flags));
  if (fd.get() < 0) return system_error(errno);
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the one read even if the name
  // is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (!S_ISREG(info.st_mode)) return shell::Error{"it is not a file"};
  std::string bytes;
  // The spare byte lets the end show without growing the buffer: a 10-byte file gets 11, the first
  // read fills 10 and the next returns 0.
  bytes.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size) + 1));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got >= limit) break;
      // Full at 11 bytes, the buffer grows to 11 * 2 + 4096 = 4118, or to the limit if that is
      // smaller.
      bytes.resize(std::min(limit, got * 2 + 4096));  // the file grew since fstat
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::optional<shell::Error> ensure_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return shell::Error{"cannot create " + folder.string() + ": " + ec.message()};
  if (!std::filesystem::is_directory(folder, ec))
    return shell::Error{folder.string() + " is not a folder"};
  // Runs for a folder that already existed too, so a loosened mode is tightened again.
  if (::chmod(folder.c_str(), 0700) != 0) return system_error("cannot protect", folder, errno);
  return std::nullopt;
}

std::optional<shell::Error> sync_path(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return system_error("cannot open", path, errno);
  if (::fsync(fd.get()) != 0) return system_error("cannot flush", path, errno);
  return std::nullopt;
}

std::optional<shell::Error> make_private_and_sync(const std::filesystem::path& file) {
  // The mode is set before the flush, so that fsync covers it as well.
  if (::chmod(file.c_str(), 0600) != 0) return system_error("cannot protect", file, errno);
  return sync_path(file);
}

std::optional<shell::Error> copy_durably(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  // The source is opened first: if it is missing, `to` is not yet truncated.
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
    // A write may take less than asked: if 40000 of 65536 bytes go out, the next pass sends the
    // other 25536 from offset 40000.
    for (ssize_t written = 0; written < got;) {
      const ssize_t put =
          ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return system_error("cannot write", to, errno);
      written += put;
    }
  }
  if (::fsync(out.get()) != 0) return system_error("cannot flush", to, errno);
  // Closing here rather than in the destructor lets a late write error be reported.
  if (out.close() != 0) return system_error("cannot write", to, errno);
  return std::nullopt;
}

std::optional<shell::Error> move_durably(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return shell::Error{"cannot move " + from.string() + " to " + to.string() + ": " +
                        std::strerror(errno)};
  }
  // The target folder goes first, so the new name is on the disk before the old one's removal is
  // flushed below. Within one folder a single flush covers both.
  if (auto failure = sync_path(to.parent_path())) return failure;
  if (from.parent_path() != to.parent_path()) return sync_path(from.parent_path());
  return std::nullopt;
}

}  // namespace norva::file_io
