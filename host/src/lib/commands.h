// The native commands the page may call.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace norva {

// The name is not one of ours: the bridge answers with its own not-found error.
struct NotHandled {};
// The call was refused before it ran; the text goes back to the page.
struct CommandError {
  std::string message;
};
using CommandResult = std::variant<NotHandled, nlohmann::json, CommandError>;

// `args` is the call's argument object (an empty object when the page sent none).
CommandResult handle_command(shell::Shell& shell, std::string_view name,
                             const nlohmann::json& args);

}  // namespace norva
