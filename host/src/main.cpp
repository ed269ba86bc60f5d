// Norva's process entry: the only place where the host's rules (lib) meet a shell backend.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "lib/assets.h"
#include "lib/away/away.h"
#include "lib/commands/commands.h"
#include "lib/config.h"
#include "lib/data/data_folder.h"
#include "lib/data/data_paths.h"
#include "lib/data/restore_notice.h"
#include "lib/remote/command_line.h"
#include "lib/remote/remote_desk.h"
#include "lib/remote/state_publisher.h"
#include "lib/start/autostart.h"
#include "lib/start/crash_recovery.h"
#include "lib/start/lifecycle.h"
#include "lib/start/start_up.h"
#include "lib/tray/menu_bar_icon.h"
#include "shell/gtk/application.h"
#include "shell/gtk/remote_client.h"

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
#include <string_view>

namespace {

// Tests name the file a dialog answers in NORVA_TEST_SAVE_PATH and NORVA_TEST_OPEN_PATH
// ("cancel": the user cancelled); without one the dialog shows.
std::optional<norva::shell::FileDialogAnswer> test_file_dialog(norva::shell::FileDialogKind kind) {
  const char* value =
      std::getenv(kind == norva::shell::FileDialogKind::Save     ? "NORVA_TEST_SAVE_PATH"
                  : kind == norva::shell::FileDialogKind::Folder ? "NORVA_TEST_FOLDER_PATH"
                                                                 : "NORVA_TEST_OPEN_PATH");
  if (!value || !*value) return std::nullopt;
  if (std::string_view(value) == "cancel") return norva::shell::DialogCancelled{};
  return std::string(value);
}

}  // namespace
#endif

// `norva status`, `norva start NAME`…: answered by the running instance over the session bus,
// before anything of the display or the web engine is touched. nullopt: no command was asked
// for, and the program starts.
static std::optional<int> run_command(int argc, char** argv) {
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  auto parsed = norva::remote::parse_command_line(words);
  if (!parsed) return std::nullopt;
  if (auto* usage = std::get_if<norva::remote::UsageError>(&*parsed)) {
    std::fprintf(stderr, "norva%s%s: %s\nTry 'norva %s%s--help'.\n", usage->verb.empty() ? "" : " ",
                 usage->verb.c_str(), usage->message.c_str(), usage->verb.c_str(),
                 usage->verb.empty() ? "" : " ");
    return static_cast<int>(norva::remote::Exit::Usage);
  }
  auto client = norva::shell::gtk::remote_client(norva::config::app_id);
  return norva::remote::run_command_line(std::get<norva::remote::CliRequest>(*parsed), *client,
                                         stdout, stderr);
}

int main(int argc, char** argv) {
  if (auto status = run_command(argc, argv)) return *status;
#if NORVA_AUTOMATION
  read_test_away_timing();
#endif
  norva::RestoreNotice restore_notice;
  // A start at login (see lib/autostart.h) brings up only the tray item.
  bool hidden = false;
  for (int i = 1; i < argc; ++i) hidden = hidden || argv[i] == norva::autostart::hidden_argument;
  norva::CrashRecovery crash_recovery;
  norva::StartUp start_up(/*show_main=*/!hidden);
  norva::RunState run{restore_notice, start_up};
  // The tray counts a run on a clock that goes on through a suspend, as the page's figure (the
  // wall clock) does, but is never set or stepped.
  run.tray_clock = norva::TrayClock([] {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
  });
  // What other programs read of the timer (`norva status`, bars), from the tray's clock.
  norva::StatePublisher published;
  const norva::shell::Hooks hooks{
      .setup =
          [&start_up, &run, &published](norva::shell::Shell& shell) {
            auto error = norva::setup_host(shell);
            if (!error) start_up.begin(shell);
            if (!error) published.start(shell, run.tray_clock);
            return error;
          },
      .window_event = norva::handle_window_event,
      .command =
          [&run](norva::shell::Shell& shell, std::string_view window, std::string_view name,
                 const nlohmann::json& args) {
            return norva::handle_command(shell, window, name, args, run);
          },
      .reopen = norva::show_main_window,
      .remote =
          [&run](norva::shell::Shell& shell, const norva::shell::RemoteCall& call,
                 norva::shell::Reply reply) { run.remote.on_call(shell, call, std::move(reply)); },
      .terminate = norva::exit_application,
      .prepare_data =
          [&restore_notice](const std::string& folder) -> std::optional<norva::shell::Error> {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        norva::set_data_folder(folder);
        auto prepared = norva::data_folder::prepare(folder, now.count());
        if (auto* error = std::get_if<norva::shell::Error>(&prepared)) return *error;
        const auto& done = std::get<norva::data_folder::Prepared>(prepared);
        if (done.restored_from) restore_notice.set(*done.restored_from);
        restore_notice.set_kept(done.start_copy_kept);
        // The stored data is intact and the older copies stay: worth a word, not a refusal.
        if (done.warning)
          std::fprintf(stderr, "Norva: no start copy taken: %s\n", done.warning->c_str());
        return std::nullopt;
      },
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
      .windows = norva::StartUp::windows(),
      .window_icon = norva::decode_window_icon(),
      .developer_tools = config::developer_tools,
      .start_hidden = hidden,
      .remote_actions = norva::RemoteDesk::actions(),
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
