// The command line's end of the session bus (see remote_bus.h): GIO only, no display, so a
// bar that runs `norva status` every few seconds pays for a bus connection and one call.
#pragma once

#include <memory>
#include <string_view>

#include "shell/shell.h"

namespace norva::shell::gtk {

// The client for the instance of `app_id`. The bus is connected on first use.
std::unique_ptr<RemoteClient> remote_client(std::string_view app_id);

}  // namespace norva::shell::gtk
