// Start-up and the window rules that keep both windows alive for the whole run.
#pragma once

#include <optional>
#include <string_view>

#include "shell/shell.h"

namespace norva {

// Once, before the user can act: the tray item, then the watch for time away.
std::optional<shell::Error> setup_host(shell::Shell& shell);

// What a desktop without a tray is told the first time main is closed.
inline constexpr const char* reopen_hint =
    "This desktop shows no tray, so Norva has no icon to come back from. It keeps running "
    "hidden: open it again with \"norva open\" in a terminal, or from the applications menu "
    "(Norva, or its \"Open Norva\" action). \"norva --help\" lists the commands for status "
    "bars and key bindings.";

// Closing either window only hides it; `popup` hides itself when it loses focus. Where the
// desktop has no tray (Shell::tray_host_present), closing main also says, once a run, how to
// bring it back.
void handle_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent& event);

// Hide the popup, then show and focus `main`. Failures and missing windows are passed over.
void show_main_window(shell::Shell& shell);

// Tests: the next close without a tray tells again.
void reset_reopen_hint_for_tests();

// End the event loop with status 0, or the process at once when the loop cannot be asked.
void exit_application(shell::Shell& shell);

}  // namespace norva
