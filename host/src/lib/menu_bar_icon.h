// The tray icon carried in the executable (a 64 x 64 black-on-transparent PNG).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/shell.h"

namespace norva {

// The embedded PNG file, as built into the executable.
std::span<const std::uint8_t> menu_bar_icon_png();

// Decodes a PNG file to straight-alpha RGBA; nullopt when it cannot be decoded.
std::optional<shell::Image> decode_png(std::span<const std::uint8_t> png);

// The embedded icon, decoded once (it is set again each time a title is cleared); nullopt when
// it cannot be decoded.
const std::optional<shell::Image>& menu_bar_icon();

// The default window icon (icons/32x32.png) carried in the executable, decoded.
std::optional<shell::Image> decode_window_icon();

}  // namespace norva
