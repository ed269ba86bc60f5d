// The running timer as the pages last told it (`update_timer_state`), kept with the moment it
// came on a monotonic clock, so the host can tell its time at any later moment without the
// page: the tray's label counts on its own, and other host code (the desktop's status) reads
// the same figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace norva {

struct RunningTask {
  std::string id;
  std::string name;
  std::int64_t focus_ms = 0;  // its whole focus time when told, the live run included
  bool operator==(const RunningTask&) const = default;
};

// What a page tells of its timer: the running task (none: no timer runs) and today's total
// focus, both at the moment it sends.
struct TimerReport {
  std::optional<RunningTask> running;
  std::int64_t today_ms = 0;
  // Today's total grows with the passing time: the running task is one of today's.
  bool today_counting = false;
  bool operator==(const TimerReport&) const = default;
};

class TimerState {
 public:
  // `report` as told at `received_ms` on the monotonic clock the readings below use.
  void update(TimerReport report, std::int64_t received_ms);

  const TimerReport& report() const { return report_; }
  bool running() const { return report_.running.has_value(); }
  // The running task's whole seconds of focus at `now_ms`, as the page's figure for it counts
  // them; 0 when none runs.
  std::int64_t focus_seconds(std::int64_t now_ms) const;
  // Today's whole seconds of focus at `now_ms`, as the page's summary counts them.
  std::int64_t today_seconds(std::int64_t now_ms) const;
  // The page's menu-bar title at `now_ms`, "● name · HH:MM:SS" (hours never wrapped), or ""
  // when no timer runs; not yet made safe or bounded for a panel.
  std::string title(std::int64_t now_ms) const;
  // The title as the tray shows it (tray_text): the name bounded, the time never cut.
  std::string tray_title(std::int64_t now_ms) const;
  // Milliseconds from `now_ms` until the running time reaches its next whole second (1 to
  // 1000); nullopt when no timer runs.
  std::optional<std::int64_t> until_next_second(std::int64_t now_ms) const;

 private:
  std::int64_t elapsed(std::int64_t now_ms) const;

  TimerReport report_;
  std::int64_t received_ms_ = 0;
};

// "HH:MM:SS" of whole `seconds`, as the page's formatDuration: hours are neither wrapped at 24
// nor cut to two digits; a negative count is 0.
std::string format_duration(std::int64_t seconds);

}  // namespace norva
