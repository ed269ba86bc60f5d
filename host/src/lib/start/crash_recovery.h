// What happens when a window's web process ends unasked: the page is loaded again, a few
// times; a page that keeps ending its process is not reloaded forever, the user is asked.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace norva {

// A sliding window of allowed events: at most `count` within any `period`.
class ReloadLimit {
 public:
  using Clock = std::chrono::steady_clock;

  ReloadLimit(std::size_t count, Clock::duration period) : count_(count), period_(period) {}

  // Whether one more reload at `now` stays within the limit; a reload it allows is counted.
  bool allow(Clock::time_point now);

 private:
  std::size_t count_;
  Clock::duration period_;
  std::deque<Clock::time_point> recent_;
};

class CrashRecovery {
 public:
  static constexpr std::size_t kReloadsPerMinute = 3;

  explicit CrashRecovery(std::function<ReloadLimit::Clock::time_point()> now =
                             [] { return ReloadLimit::Clock::now(); })
      : now_(std::move(now)) {}

  // The hook for a window whose web process ended: true to reload it. Past the limit the
  // window stays blank and an alert (once) offers to restart the program or quit.
  bool on_web_process_ended(shell::Shell& shell, std::string_view label);

 private:
  std::function<ReloadLimit::Clock::time_point()> now_;
  // Per window: both windows share one web process, so one crash reaches both.
  std::map<std::string, ReloadLimit, std::less<>> limits_;
  bool alerted_ = false;
};

}  // namespace norva
