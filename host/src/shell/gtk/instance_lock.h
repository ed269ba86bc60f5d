// One running copy per user even without a session bus (where the application's bus name
// cannot say): an exclusive lock on a file in the user's runtime folder, held for the run.
#pragma once

#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace norva::shell::gtk {

// The lock, held until the process ends or replaces itself (the descriptor closes on exec).
struct InstanceLock {
  int fd = -1;
};
// Another process holds the lock.
struct HeldElsewhere {};

// Takes the lock on <runtime dir>/<folder>/instance.lock, or <data dir>/<folder>/instance.lock
// where the session has no runtime folder. Never waits.
std::variant<InstanceLock, HeldElsewhere, Error> take_instance_lock(std::string_view folder);

}  // namespace norva::shell::gtk
