/*
 * Decides whether a window whose web process ended is loaded again. Each window label gets its own
 * ReloadLimit on first use; once one refuses, offer_restart asks the user, and alerted_ keeps that
 * to one alert for all windows.
 */
#include "lib/start/crash_recovery.h"

#include "lib/config.h"
#include "lib/start/lifecycle.h"

namespace norva {

bool ReloadLimit::allow(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= period_) recent_.pop_front();
  // With three a minute, reloads at 0, 10 and 20 seconds pass and one at 30 is refused. At 60 the
  // first has expired and one passes again. Refusals are not recorded, so they do not lengthen the
  // wait.
  if (recent_.size() >= count_) return false;
  recent_.push_back(now);
  return true;
}

namespace {

void offer_restart(shell::Shell& shell) {
  const std::string product(config::product_name);
  shell::Alert alert{
      .title = product + " stopped working",
      .detail = "Its page stopped unexpectedly several times within a minute, so " + product +
                " no longer reloads it. Restarting " + product + " usually helps.",
      .actions = {{.id = "quit", .text = "Quit"}, {.id = "restart", .text = "Restart " + product}},
      .on_action = nullptr,
  };
  // The callback runs after this function has returned, so it holds its own copy of product; the
  // shell is held by reference and must still exist.
  alert.on_action = [&shell, product](std::string_view action) {
    if (action == "quit") {
      exit_application(shell);
    } else if (action == "restart") {
      const shell::Error failed = shell.restart();
      // Still here: say why and leave only the way out.
      shell.show_alert({
          .title = product + " cannot restart",
          .detail = failed.message,
          .actions = {{.id = "quit", .text = "Quit"}},
          .on_action = [&shell](std::string_view) { exit_application(shell); },
      });
    }
  };
  shell.show_alert(std::move(alert));
}

}  // namespace

bool CrashRecovery::on_web_process_ended(shell::Shell& shell, std::string_view label) {
  auto limit = limits_.find(label);
  if (limit == limits_.end()) {
    limit =
        limits_.emplace(std::string(label), ReloadLimit(kReloadsPerMinute, std::chrono::minutes(1)))
            .first;
  }
  if (limit->second.allow(now_())) return true;
  if (!std::exchange(alerted_, true)) offer_restart(shell);
  return false;
}

}  // namespace norva
