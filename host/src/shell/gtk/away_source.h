// The GTK backend's time-away readings: the session's idle time (the X screen-saver extension,
// or GNOME's and the freedesktop idle services on Wayland), logind's sleep and lock signals on
// the system bus, the screen saver's on the session bus, the two clocks and a repeating timer.
#pragma once

#include <memory>
#include <string_view>

#include "shell/shell.h"

namespace norva::shell::gtk {

// Needs GTK initialised. Failures to reach a bus or a service go to stderr once each; the
// source then reads what it still can.
std::unique_ptr<AwaySource> create_away_source(AwayEvents events, std::string_view product_name);

}  // namespace norva::shell::gtk
