// Time away while a timer runs: the backend's readings go to the detector, and each absence
// it reports goes to the page in the main window, shown and focused for the question.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/away/away_detector.h"
#include "shell/shell.h"

namespace norva {

// The page's event on the main window's `window`; its detail is away_event_detail's.
inline constexpr std::string_view away_event_name = "norva:away";

// `{ id, since, until, reason }`, the instants in milliseconds since the epoch.
nlohmann::json away_event_detail(const AwayStretch& stretch);

class AwayWatch {
 public:
  AwayWatch(shell::Shell& shell, AwayTiming timing);
  AwayWatch(const AwayWatch&) = delete;
  AwayWatch& operator=(const AwayWatch&) = delete;

  // The callbacks for the backend's source; they refer to this watch.
  shell::AwayEvents events();
  // Starts polling through `source` as the detector asks; nullptr: nothing to read from.
  void attach(shell::AwaySource* source);

  void set_threshold(int minutes);
  void set_timer_running(bool running);

 private:
  void on_tick(shell::Instant at);
  void report(std::optional<AwayStretch> stretch);
  void retime();

  shell::Shell& shell_;
  AwayDetector detector_;
  shell::AwaySource* source_ = nullptr;
  std::chrono::milliseconds period_{0};
};

// --- the program's one watch --------------------------------------------------------------

// Before set-up: the unit of the thresholds and the polls (shorter in the tests' build).
void set_away_timing(AwayTiming timing);
// At set-up: asks the backend for its readings. Without them, nothing is detected.
void start_away_watch(shell::Shell& shell);
// The page says whether a timer runs.
void note_timer_running(bool running);
// The page's choice of threshold (`set_away_threshold`), one of away_thresholds; 0 is off.
void set_away_threshold(int minutes);

}  // namespace norva
