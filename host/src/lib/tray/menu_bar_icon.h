// The icons carried in the executable: the tray's stopwatch (a 64 x 64 black-on-transparent
// PNG and the same drawing as a symbolic SVG) and the default window icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/shell.h"

namespace norva {

// The embedded tray PNG file, as built into the executable.
std::span<const std::uint8_t> menu_bar_icon_png();

// The tray item's icon; nullopt when the embedded PNG cannot be decoded.
std::optional<shell::TrayIcon> tray_icon();

// The default window icon (icons/32x32.png) carried in the executable, decoded.
std::optional<shell::Image> decode_window_icon();

}  // namespace norva
