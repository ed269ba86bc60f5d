// The native commands the page may call: the four below and the file commands
// (file_commands.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/shell.h"

namespace norva {

// `args` is the call's argument object (an empty object when the page sent none). Each of the
// four answers JSON null; a name that is not one of them is not handled.
shell::CommandResult handle_command(shell::Shell& shell, std::string_view name,
                                    const nlohmann::json& args);

}  // namespace norva
