// The GTK application: one instance per session, both windows, the command bridge and
// the event loop. The host's own rules come in as hooks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/assets.h"
#include "lib/commands.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

struct Hooks {
  std::function<std::optional<Error>(Shell&)> setup;
  std::function<void(Shell&, std::string_view label, WindowEvent&)> window_event;
  std::function<CommandResult(Shell&, std::string_view name, const nlohmann::json& args)> command;
  // A second start of the program asked this instance to come forward.
  std::function<void(Shell&)> reopen;
  // The session asked the program to end (SIGTERM, SIGINT).
  std::function<void(Shell&)> terminate;
  // Once, in the instance that runs, before WebKit opens `data_folder`: an error is shown in
  // a dialog and ends the program without WebKit touching the folder.
  std::function<std::optional<Error>(const std::string& data_folder)> prepare_data;
};

struct Options {
  // nullptr: pages come from the development server.
  const AssetTable* assets = nullptr;
  // Tests only: let WebKit's WebDriver drive the views.
  bool automation = false;
  // Show no window at start (a start at login); a later start by the user still shows main.
  bool start_hidden = false;
};

// Runs the program; answers its exit status.
int run_application(const Hooks& hooks, const Options& options);

}  // namespace norva::shell::gtk
