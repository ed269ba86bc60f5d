// Texts a backend gives its web engine to keep the page to itself: the content rules that
// block every load outside the page origin, and the scripts that expose the command bridge
// to the page's main frame only.
#pragma once

#include <string>
#include <string_view>

namespace norva::shell::common {

// A WebKit content rule list (JSON) that blocks every load, fetch, socket and image except
// those of `origin` ("scheme://host[:port]") and of local documents (data:, blob:, about:).
// An http(s) origin (a development server) also keeps its ws(s) socket for live reload.
std::string content_rules_json(std::string_view origin);

// The script, for an isolated script world that holds the real message handler
// `bridge_name`, that relays the main world's calls to it. Injected into the top frame only.
std::string bridge_relay_script(std::string_view bridge_name);

// The script, for the page's own world in the top frame, that gives the page
// window.webkit.messageHandlers[bridge_name].postMessage(message) → Promise of the answer.
std::string bridge_page_script(std::string_view bridge_name);

}  // namespace norva::shell::common
