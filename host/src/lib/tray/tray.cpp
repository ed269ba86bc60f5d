#include "lib/tray/tray.h"

#include <cstdio>

#include "lib/config.h"
#include "lib/start/autostart.h"
#include "lib/start/lifecycle.h"
#include "lib/tray/popup_placement.h"

namespace norva {

bool start_at_login() {
  auto place = autostart::place_from_environment();
  const auto* where = std::get_if<autostart::Place>(&place);
  return where && autostart::is_enabled(where->file);
}

namespace {

// The check mark shows the state read back afterwards, so a refusal shows as no change; the
// reason goes to the terminal, the only place a menu choice can report to.
void switch_start_at_login() {
  auto place = autostart::place_from_environment();
  std::optional<shell::Error> failed;
  if (auto* error = std::get_if<shell::Error>(&place)) {
    failed = *error;
  } else {
    const auto& where = std::get<autostart::Place>(place);
    auto set = autostart::set_enabled(where, autostart::desktop_entry(),
                                      !autostart::is_enabled(where.file));
    if (auto* refused = std::get_if<shell::Error>(&set)) failed = *refused;
  }
  if (failed) std::fprintf(stderr, "Norva: start at login: %s\n", failed->message.c_str());
}

// "Export…" and "Import…": `main` comes forward and its page opens the settings at the data
// section, to do `action` ("export" or "import").
void open_data_section(shell::Shell& shell, std::string_view action) {
  show_main_window(shell);
  if (auto* main = shell.window(config::main_window)) {
    main->deliver_event("norva:open-settings",
                        {{"section", "data"}, {"action", std::string(action)}});
  }
}

}  // namespace

void handle_menu_event(shell::Shell& shell, std::string_view entry_id) {
  if (entry_id == "open") {
    show_main_window(shell);
  } else if (entry_id == "start-at-login") {
    switch_start_at_login();
  } else if (entry_id == "export" || entry_id == "import") {
    open_data_section(shell, entry_id);
  } else if (entry_id == "quit") {
    exit_application(shell);
  }
}

void handle_tray_click(shell::Shell& shell, const shell::TrayClick& click) {
  if (click.button == shell::MouseButton::Left) toggle_popup(shell, click.rect);
}

}  // namespace norva
