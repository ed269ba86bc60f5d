// Whether the desktop has anywhere to show a tray item, asked once at start.
#pragma once

namespace norva::shell::gtk {

// A StatusNotifierWatcher on the session bus, or an owner of the X11 system tray selection
// (_NET_SYSTEM_TRAY_S<screen>) on the default display.
bool tray_host_on_desktop();

}  // namespace norva::shell::gtk
