// Norva's process entry: the host's rules, handed to the GTK shell.
#include "lib/assets.h"
#include "lib/autostart.h"
#include "lib/commands.h"
#include "lib/lifecycle.h"
#include "shell/gtk/application.h"

#ifndef NORVA_AUTOMATION
#define NORVA_AUTOMATION 0
#endif

int main(int argc, char** argv) {
  // A start at login (see lib/autostart.h) brings up only the tray item.
  bool hidden = false;
  for (int i = 1; i < argc; ++i) hidden = hidden || argv[i] == norva::autostart::hidden_argument;
  const norva::shell::gtk::Hooks hooks{
      .setup = norva::setup_host,
      .window_event = norva::handle_window_event,
      .command = norva::handle_command,
      .reopen = norva::show_main_window,
      .terminate = norva::exit_application,
  };
#ifdef NORVA_DEV_SERVER
  const norva::AssetTable* assets = nullptr;
#else
  const norva::AssetTable* assets = &norva::embedded_assets;
#endif
  return norva::shell::gtk::run_application(
      hooks, {.assets = assets, .automation = NORVA_AUTOMATION != 0, .start_hidden = hidden});
}
