/*
 * Works out the running timer's figures for a given moment from the last report alone. update()
 * replaces the report and its arrival time together; the readings then add the time passed since,
 * changing nothing. The label is built from the same seconds, and until_next_second() tells when
 * they next change.
 */
#include "lib/tray/timer_state.h"

#include <algorithm>
#include <cstdio>

#include "lib/tray/tray_text.h"

namespace norva {

void TimerState::update(TimerReport report, std::int64_t received_ms) {
  report_ = std::move(report);
  received_ms_ = received_ms;
}

// A monotonic clock never runs back; a reading from before the report counts as none passed.
std::int64_t TimerState::elapsed(std::int64_t now_ms) const {
  return std::max<std::int64_t>(0, now_ms - received_ms_);
}

std::int64_t TimerState::focus_seconds(std::int64_t now_ms) const {
  if (!report_.running) return 0;
  // Clamped before dividing: 61500 ms told at 1000 and read at 1700 gives 62200, so 62 seconds.
  return std::max<std::int64_t>(0, report_.running->focus_ms + elapsed(now_ms)) / 1000;
}

std::int64_t TimerState::today_seconds(std::int64_t now_ms) const {
  const std::int64_t grown = report_.today_counting ? elapsed(now_ms) : 0;
  return std::max<std::int64_t>(0, report_.today_ms + grown) / 1000;
}

std::string TimerState::title(std::int64_t now_ms) const {
  if (!report_.running) return {};
  return "\u25CF " + report_.running->name + " \u00B7 " + format_duration(focus_seconds(now_ms));
}

std::string TimerState::tray_title(std::int64_t now_ms) const { return tray_text(title(now_ms)); }

std::optional<std::int64_t> TimerState::until_next_second(std::int64_t now_ms) const {
  if (!report_.running) return std::nullopt;
  const std::int64_t focus = std::max<std::int64_t>(0, report_.running->focus_ms + elapsed(now_ms));
  // At 62200 ms this is 800; exactly on a second it is 1000, never 0, so a caller that waits again
  // cannot spin.
  return 1000 - focus % 1000;
}

std::string format_duration(std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(0, seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
  return text;
}

}  // namespace norva
