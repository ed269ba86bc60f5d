/*
 * Turns the tray clock's state into JSON for the shell: once at start, at each report, and from
 * one-shot timers that renew themselves until until_next_second gives nothing.
 */
#include "lib/remote/state_publisher.h"

#include <chrono>

namespace norva {

remote::StatusFigures status_figures(const TimerState& state, std::int64_t now_ms) {
  remote::StatusFigures figures{.today_ms = state.today_seconds(now_ms) * 1000};
  if (const auto& running = state.report().running) {
    figures.running =
        remote::RunningTask{running->id, running->name, state.focus_seconds(now_ms) * 1000};
  }
  return figures;
}

void StatePublisher::start(shell::Shell& shell, TrayClock& clock) {
  publish(shell, clock);
  clock.on_report([this, &shell, &clock](const TimerState&) {
    ++generation_;
    publish(shell, clock);
    schedule(shell, clock);
  });
}

void StatePublisher::publish(shell::Shell& shell, const TrayClock& clock) {
  shell.publish_state(remote::state_json(status_figures(clock.state(), clock.now())));
}

void StatePublisher::schedule(shell::Shell& shell, const TrayClock& clock) {
  const auto wait = clock.state().until_next_second(clock.now());
  if (!wait) return;
  shell.after(std::chrono::milliseconds(*wait), [this, &shell, &clock, generation = generation_] {
    // A report that comes while a timer is pending raises generation_, say from 1 to 2. The old
    // timer still holds 1 and ends here, so two chains never publish side by side.
    if (generation != generation_) return;
    publish(shell, clock);
    schedule(shell, clock);
  });
}

}  // namespace norva
