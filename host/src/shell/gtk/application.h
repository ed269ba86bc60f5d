// The GTK backend: one instance per session, the windows, the command bridge and the event
// loop. The host's rules come in as hooks, its identity and page as options.
#pragma once

#include "shell/shell.h"

namespace norva::shell::gtk {

// Runs the program; answers its exit status. Both arguments must outlive the call.
int run_application(const Hooks& hooks, const Options& options);

}  // namespace norva::shell::gtk
