#include "lib/start/lifecycle.h"

#include <cstdio>
#include <utility>

#include "lib/away/away.h"
#include "lib/config.h"
#include "lib/tray/tray_setup.h"

namespace norva {

namespace {

// Told at most once a run: a second close means the user knows.
bool told_how_to_reopen = false;

// With no tray on the desktop, a hidden main window has no icon to come back from. Said as a
// notification, which takes the focus from nobody (a dialog would stand in front of the window
// the program brings forward later, the question about time away).
void tell_how_to_reopen(shell::Shell& shell) {
  if (std::exchange(told_how_to_reopen, true)) return;
  if (!shell.notify("Norva keeps running", reopen_hint)) {
    std::fprintf(stderr, "Norva keeps running. %s\n", reopen_hint);
  }
}

}  // namespace

void reset_reopen_hint_for_tests() { told_how_to_reopen = false; }

std::optional<shell::Error> setup_host(shell::Shell& shell) {
  // Asked now, at start: whether closing main may hide it with nothing on screen to reopen it.
  (void)shell.tray_host_present();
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
    if (label == config::main_window && !shell.tray_host_present().value_or(true)) {
      tell_how_to_reopen(shell);
    }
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
