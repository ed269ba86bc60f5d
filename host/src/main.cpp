// Norva's process entry: the only place where the host's rules (lib) meet a shell backend.
#include "lib/assets.h"
#include "lib/commands.h"
#include "lib/config.h"
#include "lib/lifecycle.h"
#include "lib/menu_bar_icon.h"
#include "shell/gtk/application.h"

#ifndef NORVA_AUTOMATION
#define NORVA_AUTOMATION 0
#endif

#if NORVA_AUTOMATION
#include <cstdlib>
#include <string_view>

namespace {

// Tests name the file a dialog answers in NORVA_TEST_SAVE_PATH and NORVA_TEST_OPEN_PATH
// ("cancel": the user cancelled); without one the dialog shows.
std::optional<norva::shell::FileDialogAnswer> test_file_dialog(norva::shell::FileDialogKind kind) {
  const char* value = std::getenv(
      kind == norva::shell::FileDialogKind::Save ? "NORVA_TEST_SAVE_PATH" : "NORVA_TEST_OPEN_PATH");
  if (!value || !*value) return std::nullopt;
  if (std::string_view(value) == "cancel") return norva::shell::DialogCancelled{};
  return std::string(value);
}

}  // namespace
#endif

int main() {
  const norva::shell::Hooks hooks{
      .setup = norva::setup_host,
      .window_event = norva::handle_window_event,
      .command = norva::handle_command,
      .reopen = norva::show_main_window,
      .terminate = norva::exit_application,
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
#if NORVA_AUTOMATION
  options.test_file_dialog = test_file_dialog;
#endif
#ifndef NORVA_DEV_SERVER
  options.assets = norva::serve_from(norva::embedded_assets);
#endif
  return norva::shell::gtk::run_application(hooks, options);
}
