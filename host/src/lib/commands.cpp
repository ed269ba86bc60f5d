#include "lib/commands.h"

#include "lib/config.h"
#include "lib/lifecycle.h"
#include "lib/tray_text.h"

namespace norva {
namespace {

using shell::CommandError;

// The item keeps its icon: an empty title only takes the text away.
void update_menu_bar_title(shell::Shell& shell, const std::string& title) {
  if (auto* item = shell.tray(config::tray_id)) item->set_title(tray_text(title));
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
    if (!title->is_string()) {
      return CommandError{
          "invalid args `title` for command `update_menu_bar_title`: expected a string"};
    }
    update_menu_bar_title(shell, title->get<std::string>());
    return null_answer;
  }
  return shell::NotHandled{};
}

}  // namespace norva
