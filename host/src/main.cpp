// Norva's process entry: the only place where the host's rules (lib) meet a shell backend.
#include "lib/assets.h"
#include "lib/away.h"
#include "lib/commands.h"
#include "lib/config.h"
#include "lib/lifecycle.h"
#include "lib/menu_bar_icon.h"
#include "shell/gtk/application.h"

#ifndef NORVA_AUTOMATION
#define NORVA_AUTOMATION 0
#endif

#if NORVA_AUTOMATION
#include <cstdio>
#include <cstdlib>

// Tests of the whole program cannot wait minutes: NORVA_TEST_AWAY_SECONDS_PER_MINUTE=1 makes
// "5 minutes" away last 5 seconds. Read by the tests' build only.
static void read_test_away_timing() {
  const char* text = std::getenv("NORVA_TEST_AWAY_SECONDS_PER_MINUTE");
  if (!text || !*text) return;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds > 0 && seconds <= 60)) {
    std::fprintf(stderr, "NORVA_TEST_AWAY_SECONDS_PER_MINUTE: not a number of seconds: %s\n", text);
    return;
  }
  norva::set_away_timing(norva::scaled_away_timing(seconds));
}
#endif

int main() {
#if NORVA_AUTOMATION
  read_test_away_timing();
#endif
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
#ifndef NORVA_DEV_SERVER
  options.assets = norva::serve_from(norva::embedded_assets);
#endif
  return norva::shell::gtk::run_application(hooks, options);
}
