/*
 * Answers the page's sync commands: choosing and setting the folder on one side, file work inside
 * its norva/ folder on the other. Setting a folder checks it, stores it behind a mutex and starts
 * a watch that sends an event to both windows. Each file command first takes its own copy of the
 * stored folder and answers that sync is off when there is none. It then checks the name or offset
 * it was given, lets sync_files do the work, and turns the result into JSON or an error that names
 * the file or folder.
 */
#include "lib/sync/sync_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <variant>

#include "lib/config.h"
#include "lib/sync/machine_id.h"
#include "lib/sync/sync_files.h"
#include "lib/sync/sync_names.h"

namespace norva {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::Answer;
using shell::CommandError;
using shell::CommandResult;

// The chosen folder: set on the main thread, read by the file worker.
std::mutex folder_mutex;
// Empty while sync is off. Use it only through remember and remembered, which take the mutex.
std::optional<fs::path> chosen_folder;

void remember(std::optional<fs::path> folder) {
  std::lock_guard lock(folder_mutex);
  chosen_folder = std::move(folder);
}

// Gives a copy, so a file command under way keeps its path even if the folder is changed or
// forgotten meanwhile.
std::optional<fs::path> remembered() {
  std::lock_guard lock(folder_mutex);
  return chosen_folder;
}

// Worked out on the first call and kept for the rest of the run, so every answer carries the same
// value.
const std::string& machine() {
  static const std::string value = this_machine();
  return value;
}

// The computer's name, the device's name in Settings until the user changes it.
std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "This computer";
  return name;
}

json folder_answer(const std::optional<fs::path>& folder) {
  return {{"folder", folder ? json(folder->string()) : json(nullptr)},
          {"machine", machine()},
          {"hostName", host_name()}};
}

CommandError off() { return CommandError{std::string(sync_off_message)}; }

std::string in_quotes(std::string_view name) {
  std::string text = "\"";
  return text.append(name).append("\"");
}

// Why `folder` (as the page gave it: `given`) cannot be the sync folder, or nullopt once its norva/
// folder is there.
std::optional<std::string> make_norva_folder(const std::string& given, const fs::path& folder) {
  // A NUL would end the path early in the system calls below: "/a", NUL, "b" would be checked as
  // "/a". A relative path would depend on the directory the program was started in.
  if (given.find('\0') != std::string::npos || !folder.is_absolute()) {
    return "The sync folder must be given by its full path, not " + in_quotes(given) + ".";
  }
  const std::string path = folder.string();
  struct stat info {};
  // stat follows links, so a link to a folder is accepted as the sync folder.
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return "The sync folder " + path + " does not exist.";
    return "Couldn't open the sync folder " + path + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return "The sync folder " + path + " is not a folder.";
  const fs::path norva = fs::path(path) / "norva";
  // The usual permissions: the sync engine, which may run as another user, copies it.
  if (::mkdir(norva.c_str(), 0777) != 0 && errno != EEXIST) {
    return "Couldn't make " + norva.string() + ": " + std::strerror(errno);
  }
  // EEXIST says only that the name is taken, perhaps by a file, so what is there is looked at
  // again. A norva/ folder from an earlier run or another device passes.
  if (::stat(norva.c_str(), &info) != 0) {
    return "Couldn't open " + norva.string() + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return norva.string() + " is in the way: it is not a folder.";
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> sync_norva_folder() {
  auto folder = remembered();
  if (!folder) return std::nullopt;
  return *folder / "norva";
}

CommandResult choose_sync_folder(shell::Shell& shell) {
  shell::FileDialogRequest dialog{.kind = shell::FileDialogKind::Folder,
                                  .parent = std::string(config::main_window),
                                  .title = "Choose the sync folder"};
  // The answer comes only when the dialog closes, so `reply` is copied into the inner callback to
  // outlive this one. The lambda is mutable because it moves the dialog request out.
  return shell::Later{[&shell, dialog = std::move(dialog)](shell::Reply reply) mutable {
    shell.choose_file(std::move(dialog), [reply](shell::FileDialogAnswer answer) {
      if (std::holds_alternative<shell::DialogCancelled>(answer)) {
        return reply(json{{"cancelled", true}});
      }
      if (auto* failed = std::get_if<shell::Error>(&answer)) {
        return reply(CommandError{"Couldn't choose the sync folder: " + failed->message});
      }
      reply(json{{"path", std::get<std::string>(answer)}});
    });
  }};
}

CommandResult set_sync_folder(shell::Shell& shell, std::unique_ptr<shell::FolderWatch>& watch,
                              const std::optional<std::string>& path) {
  // Turning sync off drops the watch first, then the folder. Nothing on disk is touched.
  if (!path) {
    watch.reset();
    remember(std::nullopt);
    return folder_answer(std::nullopt);
  }
  // One name for one folder, however the page wrote it ("/a/b/", "/a//b").
  fs::path folder = fs::path(*path).lexically_normal();
  // Normalizing keeps a trailing slash as an empty last part, so "/a/b/" would differ from "/a/b".
  // Taking the parent drops it: "/a//b/" ends as "/a/b", and "/" stays "/".
  if (folder.has_parent_path() && !folder.has_filename()) folder = folder.parent_path();
  // Checked before anything is changed: a folder that is refused leaves the former one and its
  // watch in place.
  if (auto problem = make_norva_folder(*path, folder)) return CommandError{std::move(*problem)};
  // Set again (the other window, a reload): the watch goes on as it was.
  if (remembered() != folder || !watch) {
    // The old watch ends before the new folder is stored, and the new one starts last, once norva/
    // is known to exist.
    watch.reset();
    remember(folder);
    // Both pages follow the folder: the main one merges it, the popup keeps what it has seen,
    // so that a delete made there knows the other devices' latest changes.
    watch = shell.watch_folder((folder / "norva").string(), [&shell] {
      // A window that is not there is skipped. The event's empty object does not say which file
      // changed.
      for (auto label : {config::main_window, config::popup_window}) {
        if (auto* window = shell.window(label)) {
          window->deliver_event(sync_changed_event, json::object());
        }
      }
    });
  }
  return folder_answer(folder);
}

Answer sync_list() {
  const auto norva = sync_norva_folder();
  if (!norva) return off();
  auto listed = sync_files::list(*norva);
  if (auto* failed = std::get_if<shell::Error>(&listed)) {
    return CommandError{"Couldn't list the sync folder " + norva->string() + ": " +
                        failed->message};
  }
  const auto& listing = std::get<sync_files::Listing>(listed);
  json files = json::array();
  for (const auto& file : listing.files)
    files.push_back({{"name", file.name}, {"size", file.size}});
  // `truncated` tells the page that the listing stopped at its limit, so a file absent from it may
  // still exist.
  return json{{"files", std::move(files)}, {"truncated", listing.truncated}};
}

Answer sync_read(const std::string& name, std::int64_t offset) {
  const auto norva = sync_norva_folder();
  if (!norva) return off();
  const auto parts = sync_names::split(name);
  if (!parts)
    return CommandError{in_quotes(name) + " is not the name of a file in the sync folder."};
  // The offset becomes unsigned below, where -1 would turn into a huge number past the end of the
  // file and get an empty answer instead of an error.
  if (offset < 0) {
    return CommandError{"Couldn't read " + name + ": the offset " + std::to_string(offset) +
                        " is before its start."};
  }
  auto read = sync_files::read(*norva, *parts, static_cast<std::uint64_t>(offset));
  if (auto* failed = std::get_if<shell::Error>(&read)) {
    return CommandError{"Couldn't read " + name + ": " + failed->message};
  }
  auto& done = std::get<sync_files::Read>(read);
  // `size` is the whole file's, so content can be shorter than what remains: reading a 40 MiB file
  // from 0 gives at most 16 MiB of content with a size of 40 MiB.
  return json{{"content", std::move(done.content)}, {"size", done.size}};
}

Answer sync_append(const std::string& name, const std::string& text) {
  const auto norva = sync_norva_folder();
  if (!norva) return off();
  if (!sync_names::is_journal(name)) {
    return CommandError{in_quotes(name) + " is not the name of a journal segment."};
  }
  // split can be dereferenced unchecked here because is_journal has already required it to
  // succeed.
  auto appended = sync_files::append(*norva, *sync_names::split(name), text);
  if (auto* failed = std::get_if<shell::Error>(&appended)) {
    return CommandError{"Couldn't add to " + name + ": " + failed->message};
  }
  return json{{"size", std::get<std::uint64_t>(appended)}};
}

Answer sync_write(const std::string& name, const std::string& text) {
  const auto norva = sync_norva_folder();
  if (!norva) return off();
  // Journal names are refused here, so a journal can grow or be removed but is never overwritten
  // whole.
  if (!sync_names::is_replaced_whole(name)) {
    return CommandError{in_quotes(name) + " is not the name of a snapshot or a device file."};
  }
  if (auto failed = sync_files::replace(*norva, *sync_names::split(name), text)) {
    return CommandError{"Couldn't write " + name + ": " + failed->message};
  }
  return json{{"saved", true}};
}

Answer sync_remove(const std::string& name) {
  const auto norva = sync_norva_folder();
  if (!norva) return off();
  // Only this device's old segments: a sync engine's copies and temporary files stay.
  if (!sync_names::is_journal(name)) {
    return CommandError{in_quotes(name) + " is not the name of a journal segment."};
  }
  // A segment that is already gone counts as removed, so the page can repeat the command.
  if (auto failed = sync_files::remove(*norva, *sync_names::split(name))) {
    return CommandError{"Couldn't remove " + name + ": " + failed->message};
  }
  return json{{"removed", true}};
}

}  // namespace norva
