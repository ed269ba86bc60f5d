// The command bridge, reachable from the view's main frame only.
//
// WebKitGTK 2.50 tells a script message's receiver neither the sending frame nor its security
// origin (the signal carries the value and the reply alone), so the frame cannot be checked
// when a message arrives. Instead the real handler lives in a script world of its own, which
// page scripts cannot enter, and a relay injected into the top frame only (and not into any
// nested frame) passes the main frame's calls on. The sender is then always the main frame,
// whose address the view reports.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace norva::shell::gtk {

// Registers the handler `bridge_name` (with replies) on `content` and adds the scripts that
// give the top frame's page window.webkit.messageHandlers[bridge_name].
void install_main_frame_bridge(WebKitUserContentManager* content, const std::string& bridge_name);

}  // namespace norva::shell::gtk
