/*
 * Feeds the backend's ticks and its sleep and lock signals to the detector, and passes each
 * absence that comes out to the page in the main window. Readings and setting changes end in a
 * retime, so polling follows the detector's state. The free functions drive one program-wide watch
 * and remember the threshold and timer state, so a watch started later begins with them.
 */
#include "lib/away/away.h"

#include <cstdio>
#include <memory>

#include "lib/config.h"
#include "lib/start/lifecycle.h"

namespace norva {

nlohmann::json away_event_detail(const AwayStretch& stretch) {
  return {{"id", stretch.id},
          {"since", stretch.since_ms},
          {"until", stretch.until_ms},
          {"reason", away_reason_name(stretch.reason)}};
}

AwayWatch::AwayWatch(shell::Shell& shell, AwayTiming timing) : shell_(shell), detector_(timing) {}

shell::AwayEvents AwayWatch::events() {
  return {
      .tick = [this](shell::Instant at) { on_tick(at); },
      .sleep = [this](bool sleeping, shell::Instant at,
                      shell::IdleTime idle) { report(detector_.sleep(sleeping, at, idle)); },
      .lock = [this](bool locked, shell::Instant at,
                     shell::IdleTime idle) { report(detector_.lock(locked, at, idle)); },
  };
}

void AwayWatch::attach(shell::AwaySource* source) {
  source_ = source;
  // Forgets the period asked of an earlier source; otherwise retime could see no change and leave
  // the new one unset.
  period_ = std::chrono::milliseconds{0};
  retime();
}

void AwayWatch::set_threshold(int minutes) {
  detector_.set_threshold(minutes);
  retime();
}

void AwayWatch::set_timer_running(bool running) {
  detector_.set_timer_running(running);
  retime();
}

void AwayWatch::on_tick(shell::Instant at) {
  if (!source_) return;
  // Clocks go first: after a gap the detector counts idle time only from this tick, so a sleep
  // isn't counted again as idleness.
  report(detector_.clocks(at, source_->sleep_signals()));
  source_->query_idle([this](shell::IdleTime idle, shell::Instant read_at) {
    if (idle) report(detector_.idle(*idle, read_at));
  });
}

// Asked once, in the main window: shown and focused first, so the page answers where the
// user looks.
void AwayWatch::report(std::optional<AwayStretch> stretch) {
  if (stretch) {
    show_main_window(shell_);
    auto* main = shell_.window(config::main_window);
    // The detector has already closed this stretch, so a failed delivery is only logged, not
    // retried.
    if (!main || !main->deliver_event(away_event_name, away_event_detail(*stretch))) {
      std::fprintf(stderr, "%.*s: the page was not told of an absence (%s)\n",
                   static_cast<int>(config::product_name.size()), config::product_name.data(),
                   stretch->id.c_str());
    }
  }
  // Needed without a stretch too: a reading can open one silently, which changes the poll period.
  retime();
}

void AwayWatch::retime() {
  const auto period = detector_.poll_period();
  if (!source_ || period == period_) return;
  period_ = period;
  source_->set_tick_period(period);
}

// --- the program's one watch --------------------------------------------------------------

namespace {

struct Program {
  AwayTiming timing;
  int threshold = default_away_threshold;
  bool timer_running = false;
  std::unique_ptr<AwayWatch> watch;
};

Program& program() {
  static Program state;
  return state;
}

}  // namespace

void set_away_timing(AwayTiming timing) { program().timing = timing; }

void start_away_watch(shell::Shell& shell) {
  auto& state = program();
  auto watch = std::make_unique<AwayWatch>(shell, state.timing);
  // No source is attached yet, so these settings only prime the detector; attach starts the
  // polling.
  watch->set_threshold(state.threshold);
  watch->set_timer_running(state.timer_running);
  auto* source = shell.watch_away(watch->events());
  if (!source) {
    state.watch.reset();
    return;
  }
  watch->attach(source);
  // Moving the pointer keeps the watch at the address its callbacks captured.
  state.watch = std::move(watch);
}

void note_timer_running(bool running) {
  auto& state = program();
  state.timer_running = running;
  if (state.watch) state.watch->set_timer_running(running);
}

void set_away_threshold(int minutes) {
  auto& state = program();
  state.threshold = minutes;
  if (state.watch) state.watch->set_threshold(state.threshold);
}

}  // namespace norva
