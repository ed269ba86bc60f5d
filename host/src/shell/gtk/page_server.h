// The web context both views share: persistent storage under the user's XDG folders,
// and the page's private scheme answered from the embedded asset table.
#pragma once

#include <webkit2/webkit2.h>

#include "lib/assets.h"
#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {

// `assets` must outlive the context.
ObjectRef<WebKitWebContext> create_web_context(const AssetTable* assets);

}  // namespace norva::shell::gtk
