/*
 * Answers the page's file commands: saving and opening through a dialog, dated backups, and one
 * archive file. handle_file_command picks a handler by name; the handlers that take arguments
 * check them before they touch the disk or show a dialog, and the outcome is JSON or a
 * CommandError. The two dialog commands return a Later that replies once the user has chosen,
 * while the others answer directly. Reads stop one byte past a limit, so that too large a file is
 * noticed without being loaded whole. The backup and archive paths both come from data_folder,
 * which reads the environment anew on each call.
 */
#include "lib/file_commands.h"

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

#include "lib/backups.h"
#include "lib/config.h"
#include "lib/file_checks.h"
#include "lib/file_io.h"
#include "lib/lifecycle.h"

namespace norva {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::CommandError;
using shell::CommandResult;

// The argument `key` as a string, or the bridge's usual refusal.
std::variant<std::string, CommandError> string_arg(const json& args, std::string_view command,
                                                   const char* key) {
  const std::string where =
      "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
  // On a value that is not an object, find gives end(), so arguments sent as null or as a list are
  // refused as a missing key.
  auto found = args.find(key);
  if (found == args.end()) return CommandError{where + "missing required key"};
  if (!found->is_string()) return CommandError{where + "expected a string"};
  return found->get<std::string>();
}

// Keeps the last part of a path, so that a message names the file without the folders around it.
std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

CommandResult save_file(shell::Shell& shell, const json& args) {
  shell::FileDialogRequest request{.kind = shell::FileDialogKind::Save,
                                   .parent = std::string(config::main_window)};
  // The order fixes the indexes used below: 0 is the suggested name, 1 the filter name, 2 the type
  // and 3 the content. All four are required, and the first bad one refuses the call before a
  // dialog opens.
  const char* keys[] = {"suggestedName", "filterName", "mime", "content"};
  std::string values[std::size(keys)];
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    auto value = string_arg(args, "save_file", keys[i]);
    if (auto* refused = std::get_if<CommandError>(&value)) return *refused;
    values[i] = std::move(std::get<std::string>(value));
  }
  request.suggested_name = file_checks::plain_file_name(values[0]);
  request.filter_name = std::move(values[1]);
  // An empty type would make a filter that hides every file.
  if (!values[2].empty()) request.mime_types = {std::move(values[2])};
  // Shared, so that copies of the callbacks copy a pointer and not the text, and the content lives
  // until the last of them is gone.
  auto content = std::make_shared<const std::string>(std::move(values[3]));
  request.title = "Save " + request.filter_name;
  // The dialog opens only when this Later is run. It holds `shell` by reference, so the shell must
  // outlive it, and it is mutable because the request is moved out, which makes it good for one
  // run.
  return shell::Later{[&shell, request = std::move(request), content](shell::Reply reply) mutable {
    // Taken before the move below empties the request, since the error message still needs it.
    const std::string suggested = request.suggested_name;
    shell.choose_file(std::move(request), [reply, content,
                                           suggested](shell::FileDialogAnswer answer) {
      // Cancelling is a normal answer and not an error, so the page gets a flag instead of a
      // message to show.
      if (std::holds_alternative<shell::DialogCancelled>(answer)) {
        return reply(json{{"cancelled", true}});
      }
      if (auto* failed = std::get_if<shell::Error>(&answer)) {
        return reply(CommandError{"Couldn't save " + suggested + ": " + failed->message});
      }
      // Only the path the user picked in this dialog is ever written.
      const auto& path = std::get<std::string>(answer);
      // The backups and the archive pass true here; this file is an export in a place the user
      // chose, so it is not kept to the user alone.
      if (auto failed = file_io::replace_contents(path, *content, /*user_only=*/false)) {
        return reply(CommandError{"Couldn't save " + file_name_of(path) + ": " + failed->message});
      }
      reply(json{{"saved", path}});
    });
  }};
}

CommandResult open_file(shell::Shell& shell, const json& args) {
  shell::FileDialogRequest request{.kind = shell::FileDialogKind::Open,
                                   .parent = std::string(config::main_window)};
  auto filter_name = string_arg(args, "open_file", "filterName");
  if (auto* refused = std::get_if<CommandError>(&filter_name)) return *refused;
  request.filter_name = std::get<std::string>(filter_name);
  // The list must be there but may be empty. One item that is not a string refuses the whole list.
  auto patterns = args.find("patterns");
  const std::string where = "invalid args `patterns` for command `open_file`: ";
  if (patterns == args.end()) return CommandError{where + "missing required key"};
  if (!patterns->is_array()) return CommandError{where + "expected a list of strings"};
  for (const auto& pattern : *patterns) {
    if (!pattern.is_string()) return CommandError{where + "expected a list of strings"};
    request.patterns.push_back(pattern.get<std::string>());
  }
  request.title = "Open " + request.filter_name;
  return shell::Later{[&shell, request = std::move(request)](shell::Reply reply) mutable {
    shell.choose_file(std::move(request), [reply](shell::FileDialogAnswer answer) {
      if (std::holds_alternative<shell::DialogCancelled>(answer)) {
        return reply(json{{"cancelled", true}});
      }
      if (auto* failed = std::get_if<shell::Error>(&answer)) {
        return reply(CommandError{"Couldn't open the file: " + failed->message});
      }
      const auto& path = std::get<std::string>(answer);
      const std::string name = file_name_of(path);
      // One byte past the limit tells a file that is too large.
      auto read = file_io::read_start(path, file_checks::import_limit_bytes + 1, true);
      if (auto* failed = std::get_if<shell::Error>(&read)) {
        return reply(CommandError{"Couldn't open " + name + ": " + failed->message});
      }
      const auto& bytes = std::get<std::string>(read);
      // Checks the bytes as they were read, with a byte order mark if there is one; the mark is
      // taken off only for the page.
      if (auto problem = file_checks::import_problem(bytes)) {
        return reply(CommandError{std::string(*problem)});
      }
      // The text goes to the page as a string, to be read as data only.
      reply(json{{"name", name},
                 {"content", std::string(file_checks::without_byte_order_mark(bytes))}});
    });
  }};
}

// The host's own local date and time: backups are named and pruned by it, never by a date
// the page sends alone.
backups::Backup local_time(std::time_t now) {
  std::tm local{};
  // localtime_r fills the caller's own struct, where localtime would share one static buffer
  // between threads.
  localtime_r(&now, &local);
  using namespace std::chrono;
  // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is January 2024. A
  // leap second can make tm_sec 60, which is cut to 59.
  return {.date = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                  day{static_cast<unsigned>(local.tm_mday)},
          .time = backups::TimeOfDay{local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)}};
}

std::vector<std::string> names_in(const fs::path& dir, std::error_code& ec) {
  std::vector<std::string> names;
  // A folder that cannot be opened sets `ec` and gives an empty list, and the caller decides how
  // much that matters.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The arguments are all checked before the folder is made, so a refused call leaves nothing
// behind. Without a cause the file is named by the date the page sent and replaces one of the same
// name; with a cause it is named by the host's clock. Pruning goes by the host's date in both
// cases.
CommandResult write_backup(const json& args, std::time_t clock) {
  auto date_text = string_arg(args, "write_backup", "date");
  if (auto* refused = std::get_if<CommandError>(&date_text)) return *refused;
  auto date = backups::parse_date(std::get<std::string>(date_text));
  if (!date) {
    return CommandError{
        "invalid args `date` for command `write_backup`: expected a day written YYYY-MM-DD"};
  }
  auto content = string_arg(args, "write_backup", "content");
  if (auto* refused = std::get_if<CommandError>(&content)) return *refused;
  const auto& text = std::get<std::string>(content);
  // Tests only that the text parses; it is then written just as the page sent it.
  if (!json::accept(text)) {
    return CommandError{"invalid args `content` for command `write_backup`: expected JSON text"};
  }
  std::optional<backups::Cause> cause;
  // A missing or null cause means a plain backup. A value that is not a string, or a word
  // parse_cause does not know, leaves `cause` empty and is refused.
  if (auto found = args.find("cause"); found != args.end() && !found->is_null()) {
    if (found->is_string()) cause = backups::parse_cause(found->get_ref<const std::string&>());
    if (!cause) {
      return CommandError{
          "invalid args `cause` for command `write_backup`: expected \"merge\", \"replace\" or "
          "\"clear\""};
    }
  }

  auto folder = backups_folder();
  if (auto* failed = std::get_if<shell::Error>(&folder)) {
    return CommandError{"Couldn't keep a backup: " + failed->message};
  }
  const auto& dir = std::get<fs::path>(folder);
  if (auto failed = file_io::ensure_private_folder(dir)) {
    return CommandError{"Couldn't keep a backup: " + dir.string() + ": " + failed->message};
  }
  const backups::Backup now = local_time(clock);
  // Pruning weighs the backups there were before this one: the one just written is always
  // today's, and must not make a clock set far ahead look like a normal day.
  std::error_code ec;
  const auto names = names_in(dir, ec);
  // Not a reason to fail: the new backup can still be written, and with no names there is nothing
  // to prune.
  if (ec) std::fprintf(stderr, "Norva: cannot list %s: %s\n", dir.c_str(), ec.message().c_str());
  std::string name = backups::file_name(*date);
  if (cause) {
    // A copy before an action is never written over: the next free "-n" of this second.
    backups::Backup copy = now;
    copy.cause = cause;
    // When the check itself fails, exists answers false, so the loop ends instead of counting on
    // without end, and the write below meets the problem.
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
    // `names` was read before the write, so it can hold the name just replaced. Without this test,
    // pruning could delete the new backup.
    if (old == name) continue;
    // remove also answers false, with no error, for a file that is already gone; only a real error
    // is worth a line.
    if (!fs::remove(dir / old, ec) && ec) {
      std::fprintf(stderr, "Norva: cannot delete the old backup %s: %s\n", old.c_str(),
                   ec.message().c_str());
    }
  }
  return json{{"saved", name}};
}

CommandResult list_backups() {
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
    // is_regular_file follows links, so a link to a file would pass it and needs the second test.
    // Files whose name parse_name does not know are left out without a word.
    if (!backup || !entry.is_regular_file(kind_error) || entry.is_symlink(kind_error)) continue;
    auto read = file_io::read_start(entry.path(), file_checks::import_limit_bytes + 1, false);
    // Null tells the page that the count is not known, because the file could not be read or
    // task_count gave nothing. One bad file thus does not fail the whole list.
    json count = nullptr;
    if (const auto* text = std::get_if<std::string>(&read)) {
      if (auto tasks = backups::task_count(*text)) count = *tasks;
    }
    std::error_code size_error;
    // Asked of the file system, because the text read above is cut off just past the import limit
    // and its length may be too small.
    const auto size = entry.file_size(size_error);
    const json bytes = size_error ? json(nullptr) : json(size);
    // The parsed backup stays beside its JSON so that the sort can compare it without reading the
    // strings back.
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
  // Made an array at once: a json value left as it starts is null, and a folder without backups
  // must give an empty list.
  json list = json::array();
  for (auto& [backup, item] : found) list.push_back(std::move(item));
  return json{{"backups", std::move(list)}};
}

CommandResult read_backup(const json& args) {
  auto name_arg = string_arg(args, "read_backup", "name");
  if (auto* refused = std::get_if<CommandError>(&name_arg)) return *refused;
  const auto& name = std::get<std::string>(name_arg);
  // Only a backup's own name: never a path, so nothing outside the folder can be read.
  if (!backups::date_of(name)) return CommandError{"\"" + name + "\" is not a backup's name."};
  auto folder = backups_folder();
  if (auto* failed = std::get_if<shell::Error>(&folder)) {
    return CommandError{"Couldn't read " + name + ": " + failed->message};
  }
  // The name check keeps the path inside the folder, but a link lying there under a backup's name
  // could still lead out of it, so links are not followed.
  auto read = file_io::read_start(std::get<fs::path>(folder) / name,
                                  file_checks::import_limit_bytes + 1, /*follow_links=*/false);
  if (auto* failed = std::get_if<shell::Error>(&read)) {
    return CommandError{"Couldn't read " + name + ": " + failed->message};
  }
  const auto& bytes = std::get<std::string>(read);
  // The same test that open_file makes, so a backup is refused for the same reasons as an imported
  // file.
  if (auto problem = file_checks::import_problem(bytes)) return CommandError{std::string(*problem)};
  return json{{"content", bytes}};
}

CommandResult read_archive() {
  auto file = archive_file();
  if (auto* failed = std::get_if<shell::Error>(&file)) {
    return CommandError{"Couldn't read the archive: " + failed->message};
  }
  const auto& path = std::get<fs::path>(file);
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as there
  // and goes on to the read. An archive not written yet is a normal answer with null content.
  if (!fs::exists(fs::symlink_status(path, ec))) return json{{"content", nullptr}};
  auto read = file_io::read_start(path, file_checks::archive_limit_bytes + 1, false);
  if (auto* failed = std::get_if<shell::Error>(&read)) {
    return CommandError{"Couldn't read the archive " + path.string() + ": " + failed->message};
  }
  // Not const, so that the text can be moved into the answer without a copy.
  auto& bytes = std::get<std::string>(read);
  // A text of exactly the limit passes; the one extra byte asked for above is what tells a larger
  // file.
  if (bytes.size() > file_checks::archive_limit_bytes) {
    return CommandError{"Couldn't read the archive " + path.string() + ": it is too large."};
  }
  // The page reads it as data; text it cannot take is refused here, as an import would be.
  if (!json::accept(bytes)) {
    return CommandError{"Couldn't read the archive " + path.string() + ": it is not JSON."};
  }
  return json{{"content", std::move(bytes)}};
}

CommandResult write_archive(const json& args) {
  auto content = string_arg(args, "write_archive", "content");
  if (auto* refused = std::get_if<CommandError>(&content)) return *refused;
  const auto& text = std::get<std::string>(content);
  const std::string where = "invalid args `content` for command `write_archive`: ";
  // The limit that read_archive applies, so a text too large to be read back is refused before it
  // replaces the archive.
  if (text.size() > file_checks::archive_limit_bytes) {
    return CommandError{where + "larger than the archive's limit"};
  }
  // Without exceptions, text that is not JSON gives a discarded value, which is not an array. One
  // test thus refuses both broken text and JSON of another kind, such as {}. The parsed value
  // serves the check only, and the text is written as sent.
  const auto parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return CommandError{where + "expected a JSON list"};

  auto file = archive_file();
  if (auto* failed = std::get_if<shell::Error>(&file)) {
    return CommandError{"Couldn't write the archive: " + failed->message};
  }
  const auto& path = std::get<fs::path>(file);
  // The archive may be the first thing written, before any backup has made the data folder.
  if (auto failed = file_io::ensure_private_folder(path.parent_path())) {
    return CommandError{"Couldn't write the archive: " + path.parent_path().string() + ": " +
                        failed->message};
  }
  // Whole or not at all: a failed write leaves the archive as it was.
  if (auto failed = file_io::replace_contents(path, text, /*user_only=*/true)) {
    return CommandError{"Couldn't write the archive " + path.string() + ": " + failed->message};
  }
  return json{{"saved", true}};
}

// $XDG_DATA_HOME (else $HOME/.local/share)/norva.
std::variant<fs::path, shell::Error> data_folder() {
  // Relative values are invalid by the XDG rules and are passed over.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    // An absolute XDG_DATA_HOME wins without a look at HOME. The folder need not exist, since the
    // commands that write make it.
    return fs::path(xdg) / config::folder_name;
  }
  // An empty value is not an absolute path, so it is passed over just as an unset one is.
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    return fs::path(home) / ".local" / "share" / config::folder_name;
  }
  // Failing here keeps the commands from writing relative to whatever the working directory
  // happens to be.
  return shell::Error{"neither XDG_DATA_HOME nor HOME names a folder"};
}

}  // namespace

// Reads the clock once per command. The overload that takes `now` lets a caller fix the time,
// which only write_backup uses.
CommandResult handle_file_command(shell::Shell& shell, std::string_view name, const json& args) {
  return handle_file_command(shell, name, args, std::time(nullptr));
}

CommandResult handle_file_command(shell::Shell& shell, std::string_view name, const json& args,
                                  std::time_t now) {
  if (name == "save_file") return save_file(shell, args);
  if (name == "open_file") return open_file(shell, args);
  if (name == "write_backup") return write_backup(args, now);
  if (name == "list_backups") return list_backups();
  if (name == "read_backup") return read_backup(args);
  if (name == "read_archive") return read_archive();
  if (name == "write_archive") return write_archive(args);
  // Tells a name that is no file command apart from a file command that failed.
  return shell::NotHandled{};
}

// Gives the path whether or not the folder exists; list_backups counts on this to answer a missing
// folder with an empty list.
std::variant<fs::path, shell::Error> backups_folder() {
  auto data = data_folder();
  if (auto* folder = std::get_if<fs::path>(&data)) return *folder / "backups";
  // Only the error can be left in `data` here, and the types match, so it is passed on whole.
  return data;
}

std::variant<fs::path, shell::Error> archive_file() {
  auto data = data_folder();
  if (auto* folder = std::get_if<fs::path>(&data)) return *folder / "archive.json";
  return data;
}

// The window is shown before it is looked up, so the event goes to a window the user can see. If
// there is still none, the event is not sent and the caller is not told.
void open_data_section(shell::Shell& shell, std::string_view action) {
  show_main_window(shell);
  if (auto* main = shell.window(config::main_window)) {
    main->deliver_event("norva:open-settings",
                        {{"section", "data"}, {"action", std::string(action)}});
  }
}

}  // namespace norva
