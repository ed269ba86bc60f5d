/*
 * Creates a folder open to the user alone, opens the lock file in it and tries an exclusive flock
 * without blocking. The open descriptor is the lock: InstanceLock has no destructor, so dropping
 * it releases nothing. The file stays on disk afterwards, and its mere presence does not mean that
 * a copy is running.
 */
#include "shell/gtk/instance_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {

std::variant<InstanceLock, HeldElsewhere, Error> take_instance_lock(std::string_view folder) {
  // GLib falls back to the cache folder without XDG_RUNTIME_DIR; the data folder is the one
  // every copy of this user surely shares.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* base = runtime && *runtime ? runtime : g_get_user_data_dir();
  const std::string name(folder);
  GCharPtr dir(g_build_filename(base, name.c_str(), nullptr));
  if (g_mkdir_with_parents(dir.get(), 0700) != 0) {
    return Error{std::string("cannot create ") + dir.get() + ": " + std::strerror(errno)};
  }
  GCharPtr path(g_build_filename(dir.get(), "instance.lock", nullptr));
  const int fd = open(path.get(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{std::string("cannot open ") + path.get() + ": " + std::strerror(errno)};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which may overwrite errno. EWOULDBLOCK means the lock is held through
    // another open of the file; other values are real failures.
    const int failure = errno;
    close(fd);
    if (failure == EWOULDBLOCK) return HeldElsewhere{};
    return Error{std::string("cannot lock ") + path.get() + ": " + std::strerror(failure)};
  }
  return InstanceLock{fd};
}

}  // namespace norva::shell::gtk
