#include "lib/commands.h"

#include "lib/config.h"
#include "lib/lifecycle.h"
#include "lib/menu_bar_icon.h"

namespace norva {
namespace {

void update_menu_bar_title(shell::Shell& shell, const std::string& title) {
  auto* item = shell.tray(config::tray_id);
  if (!item) return;
  if (!title.empty()) {
    item->set_icon(std::nullopt, false);
    item->set_title(title);
  } else {
    item->set_title("");
    // Kept a template image so the icon stays drawn in the panel's own colour:
    // a plain black icon disappears on a dark panel.
    item->set_icon(menu_bar_icon(), /*template_image=*/true);
  }
}

}  // namespace

CommandResult handle_command(shell::Shell& shell, std::string_view name,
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
  return NotHandled{};
}

}  // namespace norva
