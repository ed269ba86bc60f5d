// The script that hands the page an event from the host.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace norva::shell::common {

// `window.dispatchEvent(new CustomEvent(name, {detail: payload}))` as script text. The name
// and the payload enter it only as JSON text (ASCII, invalid UTF-8 replaced), so no text of
// theirs can end the string or the call early.
std::string page_event_script(std::string_view name, const nlohmann::json& payload);

}  // namespace norva::shell::common
