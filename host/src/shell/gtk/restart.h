// Starting the program afresh in place of the running one.
#pragma once

#include "shell/shell.h"

namespace norva::shell::gtk {

// Ends WebKit's helper processes (closing every descriptor above stderr, which they see as
// the program leaving, then waiting a little for them to go, so no two network processes
// write the same storage), then runs the program's own executable in this process with the
// same arguments and environment. Returns, with the reason, only when it finds it cannot
// before ending anything; a failure after that ends the process with status 1.
Error replace_process();

}  // namespace norva::shell::gtk
