// What `norva status` prints: the running timer and today's total, for a terminal, a script
// (JSON) and the status bars (waybar's custom module, polybar's and i3blocks' script modules).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace norva::remote {

enum class StatusFormat { Text, Json, Waybar, Polybar };

// "text", "json", "waybar", "polybar"; nullopt for anything else.
std::optional<StatusFormat> parse_status_format(std::string_view name);

struct RunningTask {
  std::string id;
  std::string name;
  std::int64_t focus_ms = 0;  // the task's focus time today, the running stretch included
  bool operator==(const RunningTask&) const = default;
};

// The published state (see the instance's `state_json`), as figures.
struct StatusFigures {
  std::optional<RunningTask> running;
  std::int64_t today_ms = 0;  // today's focus time over all tasks, the running stretch included
  bool operator==(const StatusFigures&) const = default;
};

// The state as the instance publishes it on the bus:
// {"running": {"id", "name", "focusMs"} or null, "todayMs"}.
nlohmann::json state_json(const StatusFigures& figures);
// The same read back; nullopt for a value that is not such a state.
std::optional<StatusFigures> figures_from_json(const nlohmann::json& state);

// "H:MM:SS", hours of any width; negative times count as zero.
std::string clock_time(std::int64_t ms);

// One line (no newline) in `format`. `figures` nullopt: no instance runs (a bar following
// the state shows that rather than the last figures). Names are made safe to show (control
// characters become spaces, long names are cut; see tray_text) and, for polybar, cannot open
// a formatting tag.
std::string format_status(const std::optional<StatusFigures>& figures, StatusFormat format);

}  // namespace norva::remote
