// The tray icon while a timer runs, drawn from the template icon: panels that show no text
// beside tray icons (most of them) still show that a timer runs, and roughly how far into
// the hour it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/common/icon_pixmaps.h"
#include "shell/shell.h"

namespace norva::shell::common {

// The emerald of a running timer on the page (--color-emerald-500).
inline constexpr Rgb kRunningAccent{0x10, 0xb9, 0x81};

// The minute of the hour in a tray title ("● name · H:MM:SS", hours unbounded); nullopt for
// the empty title (no timer runs). A title whose time cannot be read counts as minute 0.
std::optional<int> running_minute(std::string_view title);

// size x size RGBA: the template's drawing in `foreground`, its face filled with the accent,
// and its ring a progress ring that fills once an hour: full for the minutes gone by, faint
// for the rest. `minute` is taken modulo 60.
Image running_icon(const Image& template_icon, std::uint32_t size, Rgb foreground, int minute);

}  // namespace norva::shell::common
