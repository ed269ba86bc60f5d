/*
 * Builds the description of the tray item: its menu, its icon and the two callbacks that pass menu
 * choices and tray events on to their handlers.
 */
#include "lib/tray_setup.h"

#include "lib/config.h"
#include "lib/menu_bar_icon.h"
#include "lib/tray.h"

namespace norva {

shell::TrayItemSpec make_tray_spec(shell::Shell& shell) {
  shell::TrayItemSpec item_spec;
  item_spec.id = std::string(config::tray_id);
  item_spec.menu = {{.id = "open", .text = "Open Norva"},
                    {.id = "start-at-login", .text = "Start at login", .checked = start_at_login},
                    {.id = "quit", .text = "Quit"}};
  item_spec.menu_on_left_click = false;
  item_spec.icon = menu_bar_icon();
  item_spec.icon_is_template = true;
  // Both callbacks hold `shell` by reference, so it must outlive the spec and every copy of it.
  item_spec.on_menu = [&shell](std::string_view entry_id) { handle_menu_event(shell, entry_id); };
  item_spec.on_event = [&shell](const shell::TrayEvent& event) { handle_tray_event(shell, event); };
  return item_spec;
}

}  // namespace norva
