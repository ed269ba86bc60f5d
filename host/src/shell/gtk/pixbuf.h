// The shell's RGBA images as GdkPixbufs, for the window icon and the X11 tray icon.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

// A pixbuf sharing a copy of the image's straight-alpha RGBA rows.
ObjectRef<GdkPixbuf> to_pixbuf(const Image& image);

}  // namespace norva::shell::gtk
