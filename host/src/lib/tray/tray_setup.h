// The tray item as start-up creates it: id, menu, icon, handlers.
#pragma once

#include "shell/shell.h"

namespace norva {

// The handlers keep a reference to `shell`, which outlives the tray item.
shell::TrayItemSpec make_tray_spec(shell::Shell& shell);

}  // namespace norva
