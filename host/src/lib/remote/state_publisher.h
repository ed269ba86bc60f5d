// The state other programs read (`norva status`, bars following it on the bus): the timer as
// the tray's clock keeps it, published at each report from the pages and, while a timer runs,
// at each of its whole seconds; nothing is sent while none runs.
#pragma once

#include <cstdint>

#include "lib/remote/status_format.h"
#include "lib/tray/timer_state.h"
#include "lib/tray/tray_clock.h"
#include "shell/shell.h"

namespace norva {

// The figures `state` tells at `now_ms` (its clock's milliseconds), in whole seconds as the
// page counts them.
remote::StatusFigures status_figures(const TimerState& state, std::int64_t now_ms);

class StatePublisher {
 public:
  // Publishes the state as it is now (nothing told yet: no timer, nothing today), then
  // follows `clock`'s reports; both must outlive the run.
  void start(shell::Shell& shell, TrayClock& clock);

 private:
  void publish(shell::Shell& shell, const TrayClock& clock);
  void schedule(shell::Shell& shell, const TrayClock& clock);

  // Each report starts a new chain of seconds; a tick of an older chain does nothing.
  std::uint64_t generation_ = 0;
};

}  // namespace norva
