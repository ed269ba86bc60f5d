// Start-up and the window rules that keep both windows alive for the whole run.
#pragma once

#include <optional>
#include <string_view>

#include "shell/shell.h"

namespace norva {

// Once, before the user can act: the tray item, then the watch for time away.
std::optional<shell::Error> setup_host(shell::Shell& shell);

// Closing either window only hides it; `popup` hides itself when it loses focus.
void handle_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent& event);

// Hide the popup, then show and focus `main`. Failures and missing windows are passed over.
void show_main_window(shell::Shell& shell);

// End the event loop with status 0, or the process at once when the loop cannot be asked.
void exit_application(shell::Shell& shell);

}  // namespace norva
