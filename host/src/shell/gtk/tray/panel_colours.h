// The colour the panel draws its own symbols in, so the tray icon stays visible on dark
// and light panels alike.
#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "shell/common/icon_pixmaps.h"

namespace norva::shell::gtk {

using common::Rgb;

// What the X11 system tray publishes as its foreground (_NET_SYSTEM_TRAY_COLORS), when a
// tray is running and publishes one.
std::optional<Rgb> tray_manager_foreground();

// Black or white against the panel behind `area` (root-window coordinates, GDK units),
// from the colour most pixels there have; nullopt when the screen cannot be read.
std::optional<Rgb> sampled_panel_foreground(const GdkRectangle& area);

// Black or white from the desktop's GTK theme: white when its text is light (a dark theme).
Rgb theme_foreground();

}  // namespace norva::shell::gtk
