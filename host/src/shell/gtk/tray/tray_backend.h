// Linux tray item: StatusNotifierItem over D-Bus, falling back to the X11
// system tray (XEmbed) when no StatusNotifierWatcher is on the session bus.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "shell/shell.h"

namespace norva::shell::gtk {

// Creates the tray item on the running GTK main loop; `options` names the program to the
// desktop. On failure, the error says why; the caller returns it to start-up.
std::variant<std::unique_ptr<TrayItem>, Error> create_tray_item(TrayItemSpec item_spec,
                                                                const Options& options);

// Tells an item made by create_tray_item whether the popup is showing: it opens at the item,
// and the item's tooltip would cover it.
void set_tray_popup_open(TrayItem& item, bool open);

}  // namespace norva::shell::gtk
