/*
 * Answers the page's commands by comparing the name with one after another. The overload with a
 * RunState takes the three names answered from that state and passes the rest to the shorter one,
 * which handles the windows, the tray title, start at login and the away threshold, and gives what
 * is left to handle_file_command. The title and start-at-login branches check their argument
 * before they change anything.
 */
#include "lib/commands.h"

#include "lib/autostart.h"
#include "lib/away.h"
#include "lib/config.h"
#include "lib/file_commands.h"
#include "lib/lifecycle.h"
#include "lib/tray_text.h"

namespace norva {
namespace {

using shell::CommandError;

// The item keeps its icon: an empty title only takes the text away.
void update_menu_bar_title(shell::Shell& shell, const std::string& title) {
  // Without a tray item the title is dropped and the command still succeeds.
  if (auto* item = shell.tray(config::tray_id)) item->set_title(tray_text(title));
}

// Start at login, as the page's settings show it: {"enabled": bool}, read back from the file.
shell::CommandResult start_at_login(const std::optional<bool>& wanted) {
  auto place = autostart::place_from_environment();
  // Without a place there is no file to ask about, so the error is the whole answer.
  if (auto* error = std::get_if<shell::Error>(&place)) return CommandError{error->message};
  const auto& where = std::get<autostart::Place>(place);
  // nullopt only reads; a value is written first, so the answer below shows the state after it.
  if (wanted) {
    auto set = autostart::set_enabled(where, autostart::desktop_entry(), *wanted);
    if (auto* error = std::get_if<shell::Error>(&set)) return CommandError{error->message};
  }
  return nlohmann::json{{"enabled", autostart::is_enabled(where.file)}};
}

}  // namespace

shell::CommandResult handle_command(shell::Shell& shell, std::string_view name,
                                    const nlohmann::json& args) {
  const nlohmann::json null_answer = nullptr;
  if (name == "quit_app") {
    exit_application(shell);
    return null_answer;
  }
  if (name == "open_main_window") {
    show_main_window(shell);
    return null_answer;
  }
  if (name == "close_popup_window") {
    if (auto* popup = shell.window(config::popup_window)) popup->hide();
    return null_answer;
  }
  if (name == "update_menu_bar_title") {
    auto title = args.find("title");
    if (title == args.end()) {
      return CommandError{
          "invalid args `title` for command `update_menu_bar_title`: missing required key"};
    }
    // Tested before get<std::string>(), which throws on any other type.
    if (!title->is_string()) {
      return CommandError{
          "invalid args `title` for command `update_menu_bar_title`: expected a string"};
    }
    update_menu_bar_title(shell, title->get<std::string>());
    // The page's title is also its word on whether a timer runs: empty means none does.
    note_timer_running(!title->get_ref<const std::string&>().empty());
    return null_answer;
  }
  if (name == "get_start_at_login") return start_at_login(std::nullopt);
  if (name == "set_start_at_login") {
    auto enabled = args.find("enabled");
    // The end test comes first, since an end iterator must not be dereferenced. The number 1 and
    // the string "true" are refused, not converted.
    if (enabled == args.end() || !enabled->is_boolean()) {
      return CommandError{
          "invalid args `enabled` for command `set_start_at_login`: expected a boolean"};
    }
    return start_at_login(enabled->get<bool>());
  }
  if (name == "set_away_threshold") return set_away_threshold(args);
  return handle_file_command(shell, name, args);
}

shell::CommandResult handle_command(shell::Shell& shell, std::string_view window,
                                    std::string_view name, const nlohmann::json& args,
                                    RunState& run) {
  // These three need `run`, which the shorter overload does not get; left to it, they would fall
  // through to handle_file_command.
  if (name == "take_restore_notice") return run.restore_notice.take();
  if (name == "get_start_copy") return run.restore_notice.kept();
  if (name == "page_drawn") return run.start_up.page_drawn(shell, window, args);
  return handle_command(shell, name, args);
}

}  // namespace norva
