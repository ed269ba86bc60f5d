// The tray icon while a timer runs, drawn from the item's own stopwatch: panels that show no
// text beside tray icons (most of them) still show that a timer runs, and roughly how far into
// the hour it is.
#pragma once

#include <cstdint>

#include "shell/shell.h"

namespace norva {

// The emerald of a running timer on the page (--color-emerald-500).
inline constexpr shell::Rgb kRunningAccent{0x10, 0xb9, 0x81};

// `side` x `side`: the template's drawing as the shape the panel colours, its ring a progress
// ring that fills once an hour (whole for the minutes gone by, faint for the rest), over the
// stopwatch's face filled with the accent. `minute` is taken modulo 60.
shell::TrayPicture running_icon(const shell::Image& template_icon, std::uint32_t side, int minute);

}  // namespace norva
