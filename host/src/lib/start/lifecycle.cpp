#include "lib/start/lifecycle.h"

#include "lib/away/away.h"
#include "lib/config.h"
#include "lib/tray/tray_setup.h"

namespace norva {

std::optional<shell::Error> setup_host(shell::Shell& shell) {
  auto error = shell.create_tray(make_tray_spec(shell));
  if (!error) start_away_watch(shell);
  return error;
}

void handle_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent& event) {
  // A close request only hides: a destroyed `popup` could never be shown again, and the
  // window manager lets the user close the focused popup (Alt+F4) although it has no frame.
  if ((label == config::main_window || label == config::popup_window) &&
      event.kind == shell::WindowEventKind::CloseRequested) {
    if (auto* window = shell.window(label)) window->hide();
    if (event.prevent_close) event.prevent_close();
    return;
  }
  if (label == config::popup_window && event.kind == shell::WindowEventKind::Focused &&
      !event.focused) {
    if (auto* window = shell.window(label)) window->hide();
  }
}

void show_main_window(shell::Shell& shell) {
  if (auto* popup = shell.window(config::popup_window)) popup->hide();
  if (auto* main = shell.window(config::main_window)) {
    main->show();
    main->focus();
  }
}

void exit_application(shell::Shell& shell) {
  if (!shell.request_exit(0)) shell.exit_now(0);
}

}  // namespace norva
