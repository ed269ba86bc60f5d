// The native commands the page may call: looked up in the command table (command_table.h),
// their arguments checked from it, then run now, after a dialog, or on the file worker.
#pragma once

#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/data/file_worker.h"
#include "lib/data/restore_notice.h"
#include "lib/remote/remote_desk.h"
#include "lib/start/start_up.h"
#include "lib/tray/tray_clock.h"
#include "shell/shell.h"

namespace norva {

// What the commands keep for the whole run.
struct RunState {
  RestoreNotice& restore_notice;  // `take_restore_notice`, `get_start_copy`
  StartUp& start_up;              // `page_drawn`, from the page of `window`
  // The file commands' reading and writing; joined when the run's state goes.
  FileWorker files{};
  // The watch on the sync folder while sync is on (`set_sync_folder`).
  std::unique_ptr<shell::FolderWatch> sync_watch{};
  // The running timer as the pages last told it (`update_timer_state`), counted on by the
  // host: the tray's label, and what other host code reads of the timer.
  TrayClock tray_clock{};
  // Other programs' requests, waiting for the main window's page (`remote_answer`).
  RemoteDesk remote{};
};

// `window` is the label of the window whose page called; `args` is the call's argument object
// (an empty object when the page sent none); `now` is the host's clock, by which backups are
// named and pruned. A name that is not one of the host's is not handled; a bad argument is
// refused before anything is done.
shell::CommandResult handle_command(shell::Shell& shell, std::string_view window,
                                    std::string_view name, const nlohmann::json& args,
                                    RunState& run, std::time_t now);
// The same on the host's own clock.
shell::CommandResult handle_command(shell::Shell& shell, std::string_view window,
                                    std::string_view name, const nlohmann::json& args,
                                    RunState& run);

}  // namespace norva
