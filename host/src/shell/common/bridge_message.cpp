/*
 * Turns a page's JSON text into a command call and tells whether an address belongs to the page's
 * origin. Every malformed message comes back as an error text in the variant, not as an exception.
 */
#include "shell/common/bridge_message.h"

namespace norva::shell::common {

std::variant<CommandCall, std::string> parse_command_message(std::string_view json_text) {
  auto message = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) {
    return std::string("malformed command message: expected { command, args }");
  }
  auto command = message.find("command");
  if (command == message.end() || !command->is_string()) {
    return std::string("malformed command message: `command` must be a string");
  }
  // Arguments start as an empty object, so absent or null `args` reach the handler in the same
  // form as `{}`.
  CommandCall call{command->get<std::string>(), nlohmann::json::object()};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) {
      return "invalid args for command `" + call.name + "`: expected an object";
    }
    call.args = std::move(*args);
  }
  return call;
}

bool is_app_address(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  auto rest = uri.substr(origin.size());
  // "norva://localhost.example/" or "http://localhost:14200/" must not pass.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace norva::shell::common
