// The web context both views share: persistent storage under the user's XDG folders,
// and the page origin's private scheme answered from the options' asset lookup.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

// `options` must outlive the context.
ObjectRef<WebKitWebContext> create_web_context(const Options& options);

}  // namespace norva::shell::gtk
