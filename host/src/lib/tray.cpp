/*
 * Turns the tray item's menu ids and clicks into calls that act on the shell, keeping no state
 * between them.
 */
#include "lib/tray.h"

#include "lib/file_commands.h"
#include "lib/lifecycle.h"
#include "lib/popup_placement.h"

namespace norva {

void handle_menu_event(shell::Shell& shell, std::string_view entry_id) {
  if (entry_id == "open") {
    show_main_window(shell);
  } else if (entry_id == "export" || entry_id == "import") {
    // The id itself is passed on as the action to take.
    open_data_section(shell, entry_id);
  } else if (entry_id == "quit") {
    exit_application(shell);
  }
}

void handle_tray_click(shell::Shell& shell, const shell::TrayClick& click) {
  if (click.button == shell::MouseButton::Left) toggle_popup(shell, click.rect);
}

}  // namespace norva
