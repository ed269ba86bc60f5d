/*
 * Asks the session bus first and falls back to the X11 selection when there is no bus or no
 * watcher.
 */
#include "shell/gtk/tray/tray_host_probe.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <string>

#include "shell/gtk/tray/sni_watcher.h"

namespace norva::shell::gtk {

bool tray_host_on_desktop() {
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    const bool watcher = SniWatcher::watcher_present(bus);
    g_object_unref(bus);
    if (watcher) return true;
  }
  GdkDisplay* display = gdk_display_get_default();
  // The Xlib calls below need an X11 display; on Wayland the bus answer alone decides.
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  const Atom atom = XInternAtom(x, selection.c_str(), False);
  return XGetSelectionOwner(x, atom) != None;
}

}  // namespace norva::shell::gtk
