// Norva's process entry: the only place where the host's rules (lib) meet a shell backend.
#include "lib/assets.h"
#include "lib/commands.h"
#include "lib/config.h"
#include "lib/crash_recovery.h"
#include "lib/lifecycle.h"
#include "lib/menu_bar_icon.h"
#include "shell/gtk/application.h"

#ifndef NORVA_AUTOMATION
#define NORVA_AUTOMATION 0
#endif

int main() {
  norva::CrashRecovery crash_recovery;
  const norva::shell::Hooks hooks{
      .setup = norva::setup_host,
      .window_event = norva::handle_window_event,
      .command = norva::handle_command,
      .reopen = norva::show_main_window,
      .terminate = norva::exit_application,
      .web_process_ended =
          [&crash_recovery](norva::shell::Shell& shell, std::string_view label) {
            return crash_recovery.on_web_process_ended(shell, label);
          },
  };
  namespace config = norva::config;
  norva::shell::Options options{
      .app_id = config::app_id,
      .product_name = config::product_name,
      .version = config::version,
      .folder_name = config::folder_name,
      .bridge_name = config::bridge_name,
      .page_origin = config::page_origin,
      .windows = {config::windows.begin(), config::windows.end()},
      .window_icon = norva::decode_window_icon(),
      .developer_tools = config::developer_tools,
      .automation = NORVA_AUTOMATION != 0,
  };
#ifndef NORVA_DEV_SERVER
  options.assets = norva::serve_from(norva::embedded_assets);
#endif
  return norva::shell::gtk::run_application(hooks, options);
}
