#include "lib/tray_setup.h"

#include "lib/config.h"
#include "lib/menu_bar_icon.h"
#include "lib/tray.h"

namespace norva {

shell::TrayItemSpec make_tray_spec(shell::Shell& shell) {
  shell::TrayItemSpec spec;
  spec.id = std::string(config::tray_id);
  spec.menu = {{.id = "open", .text = "Open Norva"}, {.id = "quit", .text = "Quit"}};
  spec.menu_on_left_click = false;
  spec.icon = decode_menu_bar_icon();
  spec.icon_is_template = true;
  spec.on_menu = [&shell](std::string_view entry_id) { handle_menu_event(shell, entry_id); };
  spec.on_event = [&shell](const shell::TrayEvent& event) { handle_tray_event(shell, event); };
  return spec;
}

}  // namespace norva
