#include "lib/sync/sync_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "lib/data/fd.h"

namespace norva::sync_files {
namespace {

shell::Error system_error(int error) { return {std::strerror(error)}; }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

std::optional<shell::Error> flush(int fd) {
  if (::fsync(fd) != 0) return system_error(errno);
  return std::nullopt;
}

bool is_utf8(std::string_view text) { return whole_text_length(text) == text.size(); }

// The norva/ folder itself (a descriptor, or -1 and errno): the user chose the folder it is in,
// so a link to it is theirs.
int open_norva(const std::filesystem::path& norva) {
  return ::open(norva.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A device's folder in norva/, never through a link (a descriptor, or -1 and errno); `made`
// tells whether this call made it.
int open_device(int norva, std::string_view device, bool create, bool* made = nullptr) {
  const std::string name(device);
  if (create) {
    if (::mkdirat(norva, name.c_str(), 0777) == 0) {
      if (made) *made = true;
    } else if (errno != EEXIST) {
      return -1;
    }
  }
  return ::openat(norva, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A folder's entries, read through its descriptor (closed with it).
Dir open_entries(int fd) {
  Dir dir(::fdopendir(fd));
  if (!dir) ::close(fd);
  return dir;
}

// Writes all of `text` at the file's offset.
std::optional<shell::Error> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

std::string temporary_name(std::string_view file) {
  std::random_device random;
  static constexpr char digits[] = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 12; ++i) suffix.push_back(digits[random() % 16]);
  // A leading dot: the page passes over hidden files, and so do most sync engines' listings.
  std::string name = ".";
  return name.append(file).append(".").append(suffix).append(".tmp");
}

}  // namespace

std::optional<std::size_t> whole_text_length(std::string_view bytes) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    const char* end = nullptr;
    if (g_utf8_validate_len(bytes.data() + start, bytes.size() - start, &end)) return bytes.size();
    const auto at = static_cast<std::size_t>(end - bytes.data());
    // GLib stops at a NUL byte as if it were invalid; it is a character here.
    if (bytes[at] == '\0') {
      start = at + 1;
      continue;
    }
    // The start of a character whose other bytes have not come yet.
    const auto rest = static_cast<gssize>(bytes.size() - at);
    if (rest < 4 && g_utf8_get_char_validated(end, rest) == static_cast<gunichar>(-2)) return at;
    return std::nullopt;
  }
  return bytes.size();
}

std::variant<Listing, shell::Error> list(const std::filesystem::path& norva) {
  const int norva_fd = open_norva(norva);
  if (norva_fd < 0) return system_error(errno);
  Dir top = open_entries(norva_fd);
  if (!top) return system_error(errno);
  Listing listing;
  while (const dirent* device = ::readdir(top.get())) {
    const std::string_view device_name = device->d_name;
    if (device_name == "." || device_name == ".." || !is_utf8(device_name)) continue;
    // A folder that cannot be opened (a link, a file, no permission) holds nothing for the page.
    const int device_fd = open_device(::dirfd(top.get()), device_name, /*create=*/false);
    if (device_fd < 0) continue;
    Dir files = open_entries(device_fd);
    if (!files) continue;
    while (const dirent* file = ::readdir(files.get())) {
      const std::string_view file_name = file->d_name;
      if (file_name == "." || file_name == ".." || !is_utf8(file_name)) continue;
      struct stat info {};
      if (::fstatat(::dirfd(files.get()), file->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(info.st_mode)) {
        continue;
      }
      if (listing.files.size() == list_limit) {
        listing.truncated = true;
        break;
      }
      listing.files.push_back({std::string(device_name) + "/" + std::string(file_name),
                               static_cast<std::uint64_t>(info.st_size)});
    }
    if (listing.truncated) break;
  }
  std::sort(listing.files.begin(), listing.files.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return listing;
}

std::variant<Read, shell::Error> read(const std::filesystem::path& norva, sync_names::Name name,
                                      std::uint64_t offset, std::size_t limit) {
  Fd top(open_norva(norva));
  if (top.get() < 0) return system_error(errno);
  Fd device(open_device(top.get(), name.device, /*create=*/false));
  if (device.get() < 0) return system_error(errno);
  // Non-blocking, so that a named pipe cannot hold the worker before it is refused.
  Fd fd(::openat(device.get(), std::string(name.file).c_str(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return system_error(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (!S_ISREG(info.st_mode)) return shell::Error{"it is not a file"};
  Read answer{.size = static_cast<std::uint64_t>(info.st_size)};
  if (offset >= answer.size) return answer;
  // What the file held when asked: bytes appended meanwhile are for the next read.
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(answer.size - offset, limit));
  std::string bytes(wanted, '\0');
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n =
        ::pread(fd.get(), bytes.data() + got, wanted - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    if (n == 0) break;  // cut shorter meanwhile
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  const auto whole = whole_text_length(bytes);
  if (!whole) return shell::Error{"it is not UTF-8 text"};
  bytes.resize(*whole);
  answer.content = std::move(bytes);
  return answer;
}

std::variant<std::uint64_t, shell::Error> append(const std::filesystem::path& norva,
                                                 sync_names::Name name, std::string_view text) {
  Fd top(open_norva(norva));
  if (top.get() < 0) return system_error(errno);
  bool made_folder = false;
  Fd device(open_device(top.get(), name.device, /*create=*/true, &made_folder));
  if (device.get() < 0) return system_error(errno);
  const std::string file(name.file);
  constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool made_file = false;
  int opened = ::openat(device.get(), file.c_str(), flags);
  if (opened < 0 && errno == ENOENT) {
    opened = ::openat(device.get(), file.c_str(), flags | O_CREAT | O_EXCL, 0666);
    made_file = opened >= 0;
  }
  Fd fd(opened);
  if (fd.get() < 0) return system_error(errno);
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) return system_error(errno);
  if (!S_ISREG(before.st_mode)) return shell::Error{"it is not a file"};
  if (auto failed = write_all(fd.get(), text)) {
    // A line cut short would join the next one appended: the file goes back to whole lines.
    if (::ftruncate(fd.get(), before.st_size) != 0) {
      return shell::Error{failed->message + ", and what was written could not be taken back (" +
                          std::strerror(errno) + ")"};
    }
    return *failed;
  }
  if (auto failed = flush(fd.get())) return *failed;
  struct stat after {};
  if (::fstat(fd.get(), &after) != 0) return system_error(errno);
  if (fd.close() != 0) return system_error(errno);
  if (made_file) {
    if (auto failed = flush(device.get())) return *failed;
  }
  if (made_folder) {
    if (auto failed = flush(top.get())) return *failed;
  }
  return static_cast<std::uint64_t>(after.st_size);
}

std::optional<shell::Error> replace(const std::filesystem::path& norva, sync_names::Name name,
                                    std::string_view text) {
  Fd top(open_norva(norva));
  if (top.get() < 0) return system_error(errno);
  bool made_folder = false;
  Fd device(open_device(top.get(), name.device, /*create=*/true, &made_folder));
  if (device.get() < 0) return system_error(errno);
  const std::string temporary = temporary_name(name.file);
  Fd fd(::openat(device.get(), temporary.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return system_error(errno);
  auto failed = write_all(fd.get(), text);
  if (!failed) failed = flush(fd.get());
  if (!failed && fd.close() != 0) failed = system_error(errno);
  // The rename replaces a link at the name itself, never what it points to.
  if (!failed && ::renameat(device.get(), temporary.c_str(), device.get(),
                            std::string(name.file).c_str()) != 0) {
    failed = system_error(errno);
  }
  if (failed) {
    ::unlinkat(device.get(), temporary.c_str(), 0);
    return failed;
  }
  if (auto flushed = flush(device.get())) return flushed;
  if (made_folder) return flush(top.get());
  return std::nullopt;
}

std::optional<shell::Error> remove(const std::filesystem::path& norva, sync_names::Name name) {
  Fd top(open_norva(norva));
  if (top.get() < 0) return system_error(errno);
  Fd device(open_device(top.get(), name.device, /*create=*/false));
  if (device.get() < 0) return errno == ENOENT ? std::nullopt : std::optional(system_error(errno));
  if (::unlinkat(device.get(), std::string(name.file).c_str(), 0) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return system_error(errno);
  }
  return flush(device.get());
}

}  // namespace norva::sync_files
