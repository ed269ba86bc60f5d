// Native message windows, for what the page cannot say: it is not loaded, or it keeps failing.
#pragma once

#include <string_view>

#include "shell/shell.h"

namespace norva::shell::gtk {

// "<product> is already running", waiting until the user closes it.
void show_already_running(std::string_view product_name);

// Shows `alert` above every window and returns at once; false when it cannot be shown.
bool show_alert_dialog(Alert alert, std::string_view product_name);

}  // namespace norva::shell::gtk
