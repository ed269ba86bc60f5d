// A start-up failure the user must see: a dialog of its own, since no window is shown yet.
#pragma once

#include <string_view>

namespace norva::shell::gtk {

// Shows a modal error dialog and returns when the user closes it, or when the program is
// asked to end (SIGTERM, SIGINT). Needs GTK initialised.
void show_fatal_error(std::string_view title, std::string_view text);

}  // namespace norva::shell::gtk
