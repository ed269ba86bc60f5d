#include "lib/tray/tray_clock.h"

#include <chrono>

#include "lib/tray/tray_state.h"

namespace norva {

TrayClock::TrayClock()
    : TrayClock([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }) {}

TrayClock::TrayClock(MonotonicClock clock) : clock_(std::move(clock)) {}

void TrayClock::report(shell::Shell& shell, TimerReport report) {
  state_.update(std::move(report), clock_());
  ++generation_;
  // The page sends its title with every such change too; showing it here as well keeps the
  // label right when only this message arrives.
  show_tray_title(shell, state_.title(clock_()));
  schedule(shell);
  for (const auto& listener : listeners_) listener(state_);
}

void TrayClock::on_report(std::function<void(const TimerState&)> listener) {
  listeners_.push_back(std::move(listener));
}

void TrayClock::schedule(shell::Shell& shell) {
  const auto wait = state_.until_next_second(clock_());
  if (!wait) return;
  const std::uint64_t generation = generation_;
  shell.after(std::chrono::milliseconds(*wait),
              [this, &shell, generation] { tick(shell, generation); });
}

void TrayClock::tick(shell::Shell& shell, std::uint64_t generation) {
  if (generation != generation_) return;
  show_tray_title(shell, state_.title(clock_()));
  schedule(shell);
}

}  // namespace norva
