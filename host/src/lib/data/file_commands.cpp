#include "lib/data/file_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/config.h"
#include "lib/data/backups.h"
#include "lib/data/data_paths.h"
#include "lib/data/file_checks.h"
#include "lib/data/file_io.h"

namespace norva {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::Answer;
using shell::CommandError;
using shell::CommandResult;

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

// The write after the save dialog, on the worker: only the path the user picked is written.
Answer write_picked(const std::string& path, const std::string& content) {
  if (auto failed = file_io::replace_contents(path, content, /*user_only=*/false)) {
    return CommandError{"Couldn't save " + file_name_of(path) + ": " + failed->message};
  }
  return json{{"saved", path}};
}

// The read after the open dialog, on the worker.
Answer read_picked(const std::string& path) {
  const std::string name = file_name_of(path);
  // One byte past the limit tells a file that is too large.
  auto read = file_io::read_start(path, file_checks::import_limit_bytes + 1, true);
  if (auto* failed = std::get_if<shell::Error>(&read)) {
    return CommandError{"Couldn't open " + name + ": " + failed->message};
  }
  const auto& bytes = std::get<std::string>(read);
  if (auto problem = file_checks::import_problem(bytes)) return CommandError{std::string(*problem)};
  // The text goes to the page as a string, to be read as data only.
  return json{{"name", name},
              {"content", std::string(file_checks::without_byte_order_mark(bytes))}};
}

// The host's own local date and time: backups are named and pruned by it, never by a date
// the page sends alone.
backups::Backup local_time(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  using namespace std::chrono;
  return {.date = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                  day{static_cast<unsigned>(local.tm_mday)},
          .time = backups::TimeOfDay{local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)}};
}

std::vector<std::string> names_in(const fs::path& dir, std::error_code& ec) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace

CommandResult save_file(shell::Shell& shell, FileWorker& worker, SaveFileRequest request) {
  shell::FileDialogRequest dialog{
      .kind = shell::FileDialogKind::Save,
      .parent = std::string(config::main_window),
      .title = "Save " + request.filter_name,
      .suggested_name = file_checks::plain_file_name(request.suggested_name),
      .filter_name = std::move(request.filter_name)};
  // An empty type would make a filter that hides every file.
  if (!request.mime.empty()) dialog.mime_types = {std::move(request.mime)};
  auto content = std::make_shared<const std::string>(std::move(request.content));
  return shell::Later{[&shell, &worker, dialog = std::move(dialog),
                       content](shell::Reply reply) mutable {
    const std::string suggested = dialog.suggested_name;
    shell.choose_file(std::move(dialog), [&worker, reply, content,
                                          suggested](shell::FileDialogAnswer answer) {
      if (std::holds_alternative<shell::DialogCancelled>(answer)) {
        return reply(json{{"cancelled", true}});
      }
      if (auto* failed = std::get_if<shell::Error>(&answer)) {
        return reply(CommandError{"Couldn't save " + suggested + ": " + failed->message});
      }
      worker.post([reply, content,
                   path = std::get<std::string>(answer)] { reply(write_picked(path, *content)); },
                  FileWorker::AtEnd::Finish);
    });
  }};
}

CommandResult open_file(shell::Shell& shell, FileWorker& worker, std::string filter_name,
                        std::vector<std::string> patterns) {
  shell::FileDialogRequest dialog{.kind = shell::FileDialogKind::Open,
                                  .parent = std::string(config::main_window),
                                  .title = "Open " + filter_name,
                                  .filter_name = std::move(filter_name),
                                  .patterns = std::move(patterns)};
  return shell::Later{[&shell, &worker, dialog = std::move(dialog)](shell::Reply reply) mutable {
    shell.choose_file(std::move(dialog), [&worker, reply](shell::FileDialogAnswer answer) {
      if (std::holds_alternative<shell::DialogCancelled>(answer)) {
        return reply(json{{"cancelled", true}});
      }
      if (auto* failed = std::get_if<shell::Error>(&answer)) {
        return reply(CommandError{"Couldn't open the file: " + failed->message});
      }
      worker.post([reply, path = std::get<std::string>(answer)] { reply(read_picked(path)); },
                  FileWorker::AtEnd::Drop);
    });
  }};
}

Answer write_backup(backups::Date date, const std::string& text,
                    std::optional<backups::Cause> cause, std::time_t clock) {
  auto folder = backups_folder();
  if (auto* failed = std::get_if<shell::Error>(&folder)) {
    return CommandError{"Couldn't keep a backup: " + failed->message};
  }
  const auto& dir = std::get<fs::path>(folder);
  if (auto failed = file_io::ensure_private_folder(dir)) {
    return CommandError{"Couldn't keep a backup: " + failed->message};
  }
  const backups::Backup now = local_time(clock);
  // Pruning weighs the backups there were before this one: the one just written is always
  // today's, and must not make a clock set far ahead look like a normal day.
  std::error_code ec;
  const auto names = names_in(dir, ec);
  if (ec) std::fprintf(stderr, "Norva: cannot list %s: %s\n", dir.c_str(), ec.message().c_str());
  std::string name = backups::file_name(date);
  if (cause) {
    // A copy before an action is never written over: the next free "-n" of this second.
    backups::Backup copy = now;
    copy.cause = cause;
    std::error_code exists_error;
    while (fs::exists(dir / backups::file_name(copy), exists_error)) ++copy.copy;
    name = backups::file_name(copy);
  }
  if (auto failed = file_io::replace_contents(dir / name, text, /*user_only=*/true)) {
    return CommandError{"Couldn't keep a backup: " + name + ": " + failed->message};
  }

  // The backup is kept; a failure to tidy older ones only costs room, so it is reported
  // without failing the call.
  for (const auto& old : backups::to_delete(names, now.date)) {
    if (old == name) continue;
    if (!fs::remove(dir / old, ec) && ec) {
      std::fprintf(stderr, "Norva: cannot delete the old backup %s: %s\n", old.c_str(),
                   ec.message().c_str());
    }
  }
  return json{{"saved", name}};
}

Answer list_backups() {
  auto folder = backups_folder();
  if (auto* failed = std::get_if<shell::Error>(&folder)) {
    return CommandError{"Couldn't list the backups: " + failed->message};
  }
  const auto& dir = std::get<fs::path>(folder);
  std::vector<std::pair<backups::Backup, json>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const auto backup = backups::parse_name(name);
    std::error_code kind_error;
    if (!backup || !entry.is_regular_file(kind_error) || entry.is_symlink(kind_error)) continue;
    auto read = file_io::read_start(entry.path(), file_checks::import_limit_bytes + 1, false);
    json count = nullptr;
    if (const auto* text = std::get_if<std::string>(&read)) {
      if (auto tasks = backups::task_count(*text)) count = *tasks;
    }
    std::error_code size_error;
    const auto size = entry.file_size(size_error);
    const json bytes = size_error ? json(nullptr) : json(size);
    found.emplace_back(
        *backup,
        json{{"name", name},
             {"date", backups::format_date(backup->date)},
             {"time", backup->time ? json(backups::format_time(*backup->time)) : json(nullptr)},
             {"cause", backup->cause ? json(backups::cause_name(*backup->cause)) : json(nullptr)},
             {"taskCount", count},
             {"bytes", bytes}});
  }
  // A folder not made yet holds no backups.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return CommandError{"Couldn't list the backups: " + ec.message()};
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return backups::newer(a.first, b.first); });
  json list = json::array();
  for (auto& [backup, item] : found) list.push_back(std::move(item));
  return json{{"backups", std::move(list)}};
}

Answer read_backup(const std::string& name) {
  // Only a backup's own name: never a path, so nothing outside the folder can be read.
  if (!backups::date_of(name)) return CommandError{"\"" + name + "\" is not a backup's name."};
  auto folder = backups_folder();
  if (auto* failed = std::get_if<shell::Error>(&folder)) {
    return CommandError{"Couldn't read " + name + ": " + failed->message};
  }
  auto read = file_io::read_start(std::get<fs::path>(folder) / name,
                                  file_checks::import_limit_bytes + 1, /*follow_links=*/false);
  if (auto* failed = std::get_if<shell::Error>(&read)) {
    return CommandError{"Couldn't read " + name + ": " + failed->message};
  }
  auto& bytes = std::get<std::string>(read);
  if (auto problem = file_checks::import_problem(bytes)) return CommandError{std::string(*problem)};
  return json{{"content", std::move(bytes)}};
}

Answer read_archive() {
  auto file = archive_file();
  if (auto* failed = std::get_if<shell::Error>(&file)) {
    return CommandError{"Couldn't read the archive: " + failed->message};
  }
  const auto& path = std::get<fs::path>(file);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return json{{"content", nullptr}};
  auto read = file_io::read_start(path, file_checks::archive_limit_bytes + 1, false);
  if (auto* failed = std::get_if<shell::Error>(&read)) {
    return CommandError{"Couldn't read the archive " + path.string() + ": " + failed->message};
  }
  auto& bytes = std::get<std::string>(read);
  if (bytes.size() > file_checks::archive_limit_bytes) {
    return CommandError{"Couldn't read the archive " + path.string() + ": it is too large."};
  }
  // The page reads it as data; text it cannot take is refused here, as an import would be.
  if (!json::accept(bytes)) {
    return CommandError{"Couldn't read the archive " + path.string() + ": it is not JSON."};
  }
  return json{{"content", std::move(bytes)}};
}

// `text` is a JSON list within the archive's limit (checked with the call's arguments).
Answer write_archive(const std::string& text) {
  auto file = archive_file();
  if (auto* failed = std::get_if<shell::Error>(&file)) {
    return CommandError{"Couldn't write the archive: " + failed->message};
  }
  const auto& path = std::get<fs::path>(file);
  if (auto failed = file_io::ensure_private_folder(path.parent_path())) {
    return CommandError{"Couldn't write the archive: " + failed->message};
  }
  // Whole or not at all: a failed write leaves the archive as it was.
  if (auto failed = file_io::replace_contents(path, text, /*user_only=*/true)) {
    return CommandError{"Couldn't write the archive " + path.string() + ": " + failed->message};
  }
  return json{{"saved", true}};
}

namespace {}  // namespace

std::variant<fs::path, shell::Error> backups_folder() {
  auto data = data_folder_path();
  if (auto* folder = std::get_if<fs::path>(&data)) return *folder / "backups";
  return data;
}

std::variant<fs::path, shell::Error> archive_file() {
  auto data = data_folder_path();
  if (auto* folder = std::get_if<fs::path>(&data)) return *folder / "archive.json";
  return data;
}

}  // namespace norva
