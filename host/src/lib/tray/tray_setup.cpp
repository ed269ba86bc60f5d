/*
 * Assembles the tray item's description in one go, tying its menu and clicks to the handlers in
 * tray.h.
 */
#include "lib/tray/tray_setup.h"

#include "lib/config.h"
#include "lib/tray/menu_bar_icon.h"
#include "lib/tray/tray.h"

namespace norva {

shell::TrayItemSpec make_tray_spec(shell::Shell& shell) {
  shell::TrayItemSpec item_spec;
  item_spec.id = std::string(config::tray_id);
  // Each id must equal a string handle_menu_event compares, or its entry does nothing. The check
  // mark is given the function start_at_login itself, not a result read here.
  item_spec.menu = {{.id = "open", .text = "Open Norva"},
                    {.id = "export", .text = "Export…"},
                    {.id = "import", .text = "Import…"},
                    {.id = "start-at-login", .text = "Start at login", .checked = start_at_login},
                    {.id = "quit", .text = "Quit"}};
  // Without a decodable icon the item is created without one.
  item_spec.icon = tray_icon();
  item_spec.on_menu = [&shell](std::string_view entry_id) { handle_menu_event(shell, entry_id); };
  item_spec.on_click = [&shell](const shell::TrayClick& click) { handle_tray_click(shell, click); };
  return item_spec;
}

}  // namespace norva
