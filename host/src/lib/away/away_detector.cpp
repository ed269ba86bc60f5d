#include "lib/away/away_detector.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace norva {
namespace {

// Readings of the same last input differ by a little (the two clocks are read apart); a new
// input moves it by at least the threshold.
constexpr std::int64_t input_tolerance_ms = 500;
// Slewing and reading apart move the two clocks by far less than this; a sleep by more.
constexpr std::int64_t clock_gap_tolerance_ms = 2'000;

// How long the computer slept between two instants: the clock that runs on through a sleep
// against the one that stands still.
std::int64_t slept_between(shell::Instant before, shell::Instant after) {
  return (after.boot_ms - before.boot_ms) - (after.monotonic_ms - before.monotonic_ms);
}

std::int64_t scaled(double ms, double factor, std::int64_t floor) {
  return std::max(floor, static_cast<std::int64_t>(std::llround(ms * factor)));
}

}  // namespace

std::string_view away_reason_name(AwayReason reason) {
  switch (reason) {
    case AwayReason::Idle:
      return "idle";
    case AwayReason::Sleep:
      return "sleep";
    case AwayReason::Locked:
      return "locked";
  }
  return "idle";
}

AwayTiming scaled_away_timing(double seconds_per_minute) {
  const double factor = seconds_per_minute / 60.0;
  const AwayTiming normal;
  return {.minute_ms = scaled(static_cast<double>(normal.minute_ms), factor, 1),
          .poll_ms = scaled(static_cast<double>(normal.poll_ms), factor, 100),
          .away_poll_ms = scaled(static_cast<double>(normal.away_poll_ms), factor, 100)};
}

bool is_away_threshold(std::int64_t minutes) {
  return std::find(std::begin(away_thresholds), std::end(away_thresholds), minutes) !=
         std::end(away_thresholds);
}

AwayDetector::AwayDetector(AwayTiming timing)
    : timing_(timing), threshold_ms_(default_away_threshold * timing.minute_ms) {}

void AwayDetector::set_threshold(int minutes) {
  threshold_ms_ = std::int64_t{minutes} * timing_.minute_ms;
  if (threshold_ms_ == 0) stretch_.reset();
  forget_clocks_when_idle();
}

void AwayDetector::set_timer_running(bool running) {
  timer_running_ = running;
  if (running && stretch_) stretch_->timer_ran = true;
  forget_clocks_when_idle();
}

std::optional<AwayStretch> AwayDetector::idle(std::uint64_t idle_ms, shell::Instant at) {
  const std::int64_t last_input = at.monotonic_ms - static_cast<std::int64_t>(idle_ms);
  if (stretch_) {
    if (!stretch_->last_input) return std::nullopt;  // a sleep or a lock ends on its own
    if (last_input <= *stretch_->last_input + input_tolerance_ms) return std::nullopt;
    // Back: the stretch ended at the input.
    stretch_->last_input.reset();
    stretch_->until_wall =
        std::max(stretch_->until_wall, at.wall_ms - static_cast<std::int64_t>(idle_ms));
    return close_if_over();
  }
  if (threshold_ms_ == 0 || !timer_running_) return std::nullopt;
  const std::int64_t away_from = std::max(last_input, awake_from_.value_or(last_input));
  const std::int64_t away_for = at.monotonic_ms - away_from;
  if (away_for < threshold_ms_) return std::nullopt;
  stretch_ = Stretch{.since_wall = at.wall_ms - away_for,
                     .reason = AwayReason::Idle,
                     .timer_ran = true,
                     .last_input = last_input,
                     .until_wall = at.wall_ms - away_for};
  forget_clocks_when_idle();
  return std::nullopt;
}

std::optional<AwayStretch> AwayDetector::clocks(shell::Instant at, bool sleep_signals) {
  const auto previous = std::exchange(last_clocks_, at);
  if (!previous || sleep_signals || threshold_ms_ == 0) return std::nullopt;
  // Not the wall clock: it also jumps when it is set by hand or stepped by time sync.
  const std::int64_t slept = slept_between(*previous, at);
  if (slept <= clock_gap_tolerance_ms) return std::nullopt;
  // When in the interval it slept is unknown: the stretch ends at this poll and lasts as long
  // as the clocks drifted apart, so no awake time is taken for away.
  awake_from_ = at.monotonic_ms;
  if (stretch_) {
    stretch_->until_wall = std::max(stretch_->until_wall, at.wall_ms);
    return close_if_over();
  }
  stretch_ = Stretch{.since_wall = at.wall_ms - slept,
                     .reason = AwayReason::Sleep,
                     .timer_ran = timer_running_,
                     .until_wall = at.wall_ms};
  return close_if_over();
}

std::optional<AwayStretch> AwayDetector::sleep(bool sleeping, shell::Instant at,
                                               shell::IdleTime idle_ms) {
  // The idle time at the moment counts first: an idle stretch already past the threshold is
  // where the absence began, and an input just before it ends one.
  std::optional<AwayStretch> ended;
  if (idle_ms) ended = idle(*idle_ms, at);
  if (sleeping) {
    if (!stretch_) open(AwayReason::Sleep, at);
    stretch_->sleeping = true;
  } else {
    awake_from_ = at.monotonic_ms;
    if (stretch_ && stretch_->sleeping) {
      stretch_->sleeping = false;
      stretch_->until_wall = std::max(stretch_->until_wall, at.wall_ms);
      ended = close_if_over();
    }
  }
  forget_clocks_when_idle();
  return ended;
}

std::optional<AwayStretch> AwayDetector::lock(bool locked, shell::Instant at,
                                              shell::IdleTime idle_ms) {
  std::optional<AwayStretch> ended;
  if (idle_ms) ended = idle(*idle_ms, at);
  if (locked) {
    if (!stretch_) open(AwayReason::Locked, at);
    stretch_->locked = true;
  } else if (stretch_ && stretch_->locked) {
    stretch_->locked = false;
    stretch_->until_wall = std::max(stretch_->until_wall, at.wall_ms);
    ended = close_if_over();
  }
  forget_clocks_when_idle();
  return ended;
}

void AwayDetector::open(AwayReason reason, shell::Instant at) {
  stretch_ = Stretch{.since_wall = at.wall_ms,
                     .reason = reason,
                     .timer_ran = timer_running_,
                     .until_wall = at.wall_ms};
}

std::optional<AwayStretch> AwayDetector::close_if_over() {
  if (!stretch_ || stretch_->last_input || stretch_->sleeping || stretch_->locked) {
    return std::nullopt;
  }
  const Stretch done = *stretch_;
  stretch_.reset();
  forget_clocks_when_idle();
  if (!done.timer_ran || threshold_ms_ == 0) return std::nullopt;
  if (done.until_wall - done.since_wall < threshold_ms_) return std::nullopt;
  const std::string reason(away_reason_name(done.reason));
  return AwayStretch{
      .id = std::to_string(done.since_wall) + "-" + reason + "-" + std::to_string(++count_),
      .since_ms = done.since_wall,
      .until_ms = done.until_wall,
      .reason = done.reason};
}

std::chrono::milliseconds AwayDetector::poll_period() const {
  if (threshold_ms_ == 0) return std::chrono::milliseconds{0};
  if (stretch_ && stretch_->last_input) return std::chrono::milliseconds{timing_.away_poll_ms};
  if (timer_running_) return std::chrono::milliseconds{timing_.poll_ms};
  return std::chrono::milliseconds{0};
}

// Two polls with a pause between them say nothing about sleep: the clocks compare only
// between polls that follow each other.
void AwayDetector::forget_clocks_when_idle() {
  if (poll_period().count() == 0) last_clocks_.reset();
}

}  // namespace norva
