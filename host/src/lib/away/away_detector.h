// Decides, from the backend's readings alone, when the user was away while a timer ran: idle
// past the threshold, asleep, or behind a locked screen. Knows no platform and no clock of its
// own, so tests drive it with made-up instants.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace norva {

// What began the absence.
enum class AwayReason { Idle, Sleep, Locked };

std::string_view away_reason_name(AwayReason reason);

// One absence, on the wall clock.
struct AwayStretch {
  std::string id;  // never the same for two stretches of one run
  std::int64_t since_ms = 0;
  std::int64_t until_ms = 0;
  AwayReason reason = AwayReason::Idle;
  bool operator==(const AwayStretch&) const = default;
};

struct AwayTiming {
  std::int64_t minute_ms = 60'000;  // the threshold's unit
  std::int64_t poll_ms = 15'000;    // idle readings while a timer runs
  // While the user is away: the return is noticed within this.
  std::int64_t away_poll_ms = 1'000;
};

// The timing with a minute lasting `seconds_per_minute` seconds and the polls shortened
// alike; for tests of the whole program, which cannot wait minutes.
AwayTiming scaled_away_timing(double seconds_per_minute);

// The thresholds the user may choose, in minutes; 0 is off.
inline constexpr std::int64_t away_thresholds[] = {0, 5, 10, 15, 30};
bool is_away_threshold(std::int64_t minutes);
inline constexpr int default_away_threshold = 5;

class AwayDetector {
 public:
  explicit AwayDetector(AwayTiming timing = {});

  // Off (0) forgets any absence in progress; nothing is reported while off.
  void set_threshold(int minutes);
  void set_timer_running(bool running);

  // Each answers the absence the reading ended, if it is to be reported: one that a timer ran
  // through, at least as long as the threshold.
  std::optional<AwayStretch> idle(std::uint64_t idle_ms, shell::Instant at);
  // A poll of the clocks. Without sleep signals, the clock that counts a sleep moving ahead of
  // the one that does not, between two polls, means the computer slept in between; the wall
  // clock moving says nothing (it is set, and stepped by time sync).
  std::optional<AwayStretch> clocks(shell::Instant at, bool sleep_signals);
  std::optional<AwayStretch> sleep(bool sleeping, shell::Instant at, shell::IdleTime idle);
  std::optional<AwayStretch> lock(bool locked, shell::Instant at, shell::IdleTime idle);

  // How often the backend should poll; zero: not at all.
  std::chrono::milliseconds poll_period() const;

 private:
  // The absence in progress: it ends when each of its causes has.
  struct Stretch {
    std::int64_t since_wall = 0;
    AwayReason reason = AwayReason::Idle;
    bool timer_ran = false;
    // Idle: the monotonic instant of the last input before it; ends at the next input.
    std::optional<std::int64_t> last_input;
    bool sleeping = false;
    bool locked = false;
    std::int64_t until_wall = 0;  // the latest end of the causes that ended
  };

  // A sleep or a lock that began while nobody was away.
  void open(AwayReason reason, shell::Instant at);
  std::optional<AwayStretch> close_if_over();
  void forget_clocks_when_idle();

  AwayTiming timing_;
  std::int64_t threshold_ms_ = 0;
  bool timer_running_ = false;
  std::optional<Stretch> stretch_;
  // Idle times count from the last resume at the earliest: the sleep itself is its own stretch.
  std::optional<std::int64_t> awake_from_;
  std::optional<shell::Instant> last_clocks_;
  std::uint64_t count_ = 0;
};

}  // namespace norva
