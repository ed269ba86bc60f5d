// The host's side of sync: the folder the user chose (and a watch on it), and the file work in
// its norva/ folder, where the page keeps each device's journal and snapshots (the page does
// the merging). Each device's files are in a folder of its own: "<device>/<file>".
//   choose_sync_folder {}            -> {path} | {cancelled: true}
//   set_sync_folder {path | null}    -> {folder: path | null, machine}
//     remembers the folder, makes <folder>/norva and watches it: each change there is told to
//     the main window's page as the event sync_changed_event; null forgets it
//   sync_list {}                     -> {files: [{name, size}], truncated}
//   sync_read {name, offset?}        -> {content, size}  (size: the whole file's)
//   sync_append {name, text}         -> {size}           only "<device>/journal-<n>.jsonl"
//   sync_write {name, text}          -> {saved: true}    only snapshots and device.json
//   sync_remove {name}               -> {removed: true}  only "<device>/journal-<n>.jsonl"
// The file commands run on the file worker and answer "Sync is off." while no folder is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace norva {

inline constexpr std::string_view sync_changed_event = "norva:sync-changed";
inline constexpr std::string_view sync_off_message = "Sync is off.";
// The most text one append or write takes.
inline constexpr std::size_t sync_text_limit_bytes = 16 * 1024 * 1024;
// The longest name a sync file command takes: a folder and a file name of 255 bytes each.
inline constexpr std::size_t sync_name_limit_bytes = 511;

// The folder's norva/ folder while sync is on. Set on the main thread, read on the worker.
std::optional<std::filesystem::path> sync_norva_folder();

// On the main thread.
shell::CommandResult choose_sync_folder(shell::Shell& shell);
// `watch` holds the folder's watch for the run; `path` nullopt turns sync off.
shell::CommandResult set_sync_folder(shell::Shell& shell,
                                     std::unique_ptr<shell::FolderWatch>& watch,
                                     const std::optional<std::string>& path);

// On the worker.
shell::Answer sync_list();
shell::Answer sync_read(const std::string& name, std::int64_t offset);
shell::Answer sync_append(const std::string& name, const std::string& text);
shell::Answer sync_write(const std::string& name, const std::string& text);
shell::Answer sync_remove(const std::string& name);

}  // namespace norva
