// The tray's clock: keeps the timer the pages last told of and advances the tray's label and
// running icon every second of the run by itself, so a running timer costs the pages nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lib/tray/timer_state.h"
#include "shell/shell.h"

namespace norva {

class TrayClock {
 public:
  // Milliseconds on a clock that never runs back; see main.cpp for the one the program uses.
  using MonotonicClock = std::function<std::int64_t()>;
  TrayClock();  // the standard library's steady clock
  explicit TrayClock(MonotonicClock clock);

  // A page's `update_timer_state`: kept, shown in the tray at once, and counted on at every
  // second boundary of the run (shell.after) while a timer runs.
  void report(shell::Shell& shell, TimerReport report);

  // For other host code (the desktop's status): the state and the clock to read it by.
  const TimerState& state() const { return state_; }
  std::int64_t now() const { return clock_(); }
  // Called after each report, with the state as it then is.
  void on_report(std::function<void(const TimerState&)> listener);

 private:
  void tick(shell::Shell& shell, std::uint64_t generation);
  void schedule(shell::Shell& shell);

  MonotonicClock clock_;
  TimerState state_;
  // Each report starts a new chain of ticks; a tick of an older chain does nothing.
  std::uint64_t generation_ = 0;
  std::vector<std::function<void(const TimerState&)>> listeners_;
};

}  // namespace norva
