// Norva's process entry: the host's rules, handed to the GTK shell.
#include <chrono>
#include <cstdio>

#include "lib/assets.h"
#include "lib/autostart.h"
#include "lib/commands.h"
#include "lib/data_folder.h"
#include "lib/lifecycle.h"
#include "lib/restore_notice.h"
#include "shell/gtk/application.h"

#ifndef NORVA_AUTOMATION
#define NORVA_AUTOMATION 0
#endif

int main(int argc, char** argv) {
  norva::RestoreNotice restore_notice;
  // A start at login (see lib/autostart.h) brings up only the tray item.
  bool hidden = false;
  for (int i = 1; i < argc; ++i) hidden = hidden || argv[i] == norva::autostart::hidden_argument;
  const norva::shell::gtk::Hooks hooks{
      .setup = norva::setup_host,
      .window_event = norva::handle_window_event,
      .command = [&restore_notice](norva::shell::Shell& shell, std::string_view name,
                                   const nlohmann::json& args) -> norva::CommandResult {
        if (name == "take_restore_notice") return restore_notice.take();
        return norva::handle_command(shell, name, args);
      },
      .reopen = norva::show_main_window,
      .terminate = norva::exit_application,
      .prepare_data =
          [&restore_notice](const std::string& folder) -> std::optional<norva::shell::Error> {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        auto prepared = norva::data_folder::prepare(folder, now.count());
        if (auto* error = std::get_if<norva::shell::Error>(&prepared)) return *error;
        const auto& done = std::get<norva::data_folder::Prepared>(prepared);
        if (done.restored_from) restore_notice.set(*done.restored_from);
        // The stored data is intact and the older copies stay: worth a word, not a refusal.
        if (done.warning)
          std::fprintf(stderr, "Norva: no start copy taken: %s\n", done.warning->c_str());
        return std::nullopt;
      },
  };
#ifdef NORVA_DEV_SERVER
  const norva::AssetTable* assets = nullptr;
#else
  const norva::AssetTable* assets = &norva::embedded_assets;
#endif
  return norva::shell::gtk::run_application(
      hooks, {.assets = assets, .automation = NORVA_AUTOMATION != 0, .start_hidden = hidden});
}
