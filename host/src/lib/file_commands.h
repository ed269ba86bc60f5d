// The commands that put the user's data in a file of theirs and keep automatic backups:
//   save_file {suggestedName, filterName, mime, content} -> {saved: path} | {cancelled: true}
//   open_file {filterName, patterns}                     -> {name, content} | {cancelled: true}
//   write_backup {date, content, cause?}                 -> {saved: file name}
//     without cause: the day's backup of `date`; with cause ("merge", "replace", "clear"): a
//     copy of its own taken before that action, stamped with the host's clock
//   list_backups {}    -> {backups: [{name, date, time, cause, taskCount, bytes}]}, newest first
//   read_backup {name} -> {content}
//   read_archive {}          -> {content: text | null}   (null: no archive yet)
//   write_archive {content}  -> {saved: true}
//     the archive of older days: a stored task list (a JSON array), replaced whole, 0600
// The host writes only where the user picked in a save dialog, or in its backups folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace norva {

// NotHandled for any other name. `now` is the host's clock (backups are named and pruned by it).
shell::CommandResult handle_file_command(shell::Shell& shell, std::string_view name,
                                         const nlohmann::json& args, std::time_t now);
shell::CommandResult handle_file_command(shell::Shell& shell, std::string_view name,
                                         const nlohmann::json& args);

// $XDG_DATA_HOME (else $HOME/.local/share)/norva/backups; an error when neither names a
// folder.
std::variant<std::filesystem::path, shell::Error> backups_folder();

// $XDG_DATA_HOME (else $HOME/.local/share)/norva/archive.json.
std::variant<std::filesystem::path, shell::Error> archive_file();

// The tray's "Export…" and "Import…": `main` comes forward and its page opens the settings
// at the data section, to do `action` ("export" or "import").
void open_data_section(shell::Shell& shell, std::string_view action);

}  // namespace norva
