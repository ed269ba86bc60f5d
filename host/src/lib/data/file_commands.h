// The commands that put the user's data in a file of theirs and keep automatic backups, with
// their arguments already checked (command_table.cpp declares them):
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
// The host writes only where the user picked in a save dialog, or in its backups folder. All
// reading and writing runs on the file worker; the dialogs run on the main thread.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/data/backups.h"
#include "lib/data/file_worker.h"
#include "shell/shell.h"

namespace norva {

struct SaveFileRequest {
  std::string suggested_name;
  std::string filter_name;
  std::string mime;
  std::string content;
};

// Opens the save dialog over `main`; the chosen file is written on `worker`.
shell::CommandResult save_file(shell::Shell& shell, FileWorker& worker, SaveFileRequest request);

// Opens the open dialog over `main`; the chosen file is read on `worker`.
shell::CommandResult open_file(shell::Shell& shell, FileWorker& worker, std::string filter_name,
                               std::vector<std::string> patterns);

// On the worker. `now` is the host's clock (backups are named and pruned by it).
shell::Answer write_backup(backups::Date date, const std::string& content,
                           std::optional<backups::Cause> cause, std::time_t now);
shell::Answer list_backups();
shell::Answer read_backup(const std::string& name);
shell::Answer read_archive();
shell::Answer write_archive(const std::string& content);

// The data folder's backups/ (see data_paths.h); an error before the data folder is known.
std::variant<std::filesystem::path, shell::Error> backups_folder();

// The data folder's archive.json.
std::variant<std::filesystem::path, shell::Error> archive_file();

}  // namespace norva
