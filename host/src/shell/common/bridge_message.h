// What the page sends over the command bridge, read defensively: a page may send
// anything, and nothing it sends may bring the host down.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace norva::shell::common {

struct CommandCall {
  std::string name;
  nlohmann::json args;  // always an object
};

// `{ command: string, args?: object | null }` as JSON text, or the error to answer with.
std::variant<CommandCall, std::string> parse_command_message(std::string_view json_text);

// Whether `uri` lies under `origin` ("scheme://host[:port]", no trailing slash).
bool is_app_address(std::string_view uri, std::string_view origin);

}  // namespace norva::shell::common
