// What the tray item's menu and clicks do.
#pragma once

#include <string_view>

#include "shell/shell.h"

namespace norva {

// "open" shows the main window, "export" and "import" show it at the settings' data section,
// "start-at-login" switches it, "quit" ends the program; any other id does nothing.
void handle_menu_event(shell::Shell& shell, std::string_view entry_id);

// Whether Norva starts at login, read from the autostart folder now.
bool start_at_login();

// Only the primary button's release over the icon acts: it toggles the popup.
void handle_tray_click(shell::Shell& shell, const shell::TrayClick& click);

}  // namespace norva
