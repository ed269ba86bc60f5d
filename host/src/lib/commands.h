// The native commands the page may call: the four below and the file commands
// (file_commands.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/restore_notice.h"
#include "lib/start_up.h"
#include "shell/shell.h"

namespace norva {

// `args` is the call's argument object (an empty object when the page sent none). The window
// and tray commands answer JSON null, the start-at-login ones {"enabled": bool},
// `set_away_threshold` null; a name that is not one of the host's is not handled.
shell::CommandResult handle_command(shell::Shell& shell, std::string_view name,
                                    const nlohmann::json& args);

// What the commands that answer from this run's state keep.
struct RunState {
  RestoreNotice& restore_notice;  // `take_restore_notice`, `get_start_copy`
  StartUp& start_up;              // `page_drawn`, from the page of `window`
};

// The same, with the commands that answer from `run`.
shell::CommandResult handle_command(shell::Shell& shell, std::string_view window,
                                    std::string_view name, const nlohmann::json& args,
                                    RunState& run);

}  // namespace norva
