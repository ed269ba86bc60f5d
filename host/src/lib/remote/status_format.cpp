/*
 * Carries the timer's figures between processes and turns them into text. The publishing side
 * writes them with state_json and figures_from_json reads them back, so the keys and types in
 * those two must change together. format_status then picks the layout, and the line helpers are
 * shared: the running line is the same in the text, waybar and polybar formats. Figures stay in
 * milliseconds until clock_time or figures_json cuts them to whole seconds.
 */
#include "lib/remote/status_format.h"

#include <cstdio>

#include "lib/tray/tray_text.h"

namespace norva::remote {
namespace {

using nlohmann::json;

std::string shown_name(std::string_view name) { return tray_text(name); }

// polybar reads "%{" as the start of a formatting tag, in a task's name too.
std::string polybar_safe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    safe += text[i];
    // A space splits the pair: "50%{x}" becomes "50% {x}". A "%" at the very end has nothing after
    // it and stays as it is.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '{') safe += ' ';
  }
  return safe;
}

// "⏸ H:MM:SS": no timer runs, today's total.
std::string paused_line(std::int64_t today_ms) {
  std::string line = "⏸ ";
  line += clock_time(today_ms);
  return line;
}

std::string idle_line(const StatusFigures& figures) {
  return "No timer running · today " + clock_time(figures.today_ms);
}

std::string running_line(const RunningTask& task) {
  return "● " + shown_name(task.name) + " · " + clock_time(task.focus_ms);
}

std::string text_line(const StatusFigures& figures) {
  if (!figures.running) return idle_line(figures);
  return running_line(*figures.running) + " · today " + clock_time(figures.today_ms);
}

// This is the form for scripts: the name goes out as stored, without the cleaning of shown_name,
// and times are cut to whole seconds, so 59999 ms gives 59.
json figures_json(const StatusFigures& figures) {
  json task = nullptr;
  if (figures.running) {
    task = {{"id", figures.running->id},
            {"name", figures.running->name},
            {"focusSeconds", figures.running->focus_ms / 1000}};
  }
  return {{"instance", true},
          {"running", figures.running.has_value()},
          {"task", task},
          {"todaySeconds", figures.today_ms / 1000}};
}

// waybar's custom module: `text` on the bar, `tooltip` on hover, `class` for the style sheet
// ("running", "idle", or "stopped" when no instance runs), `alt` for format-icons.
json waybar_json(const std::optional<StatusFigures>& figures) {
  if (!figures) {
    return {{"text", "Norva is not running"},
            {"tooltip", "Norva is not running"},
            {"class", "stopped"},
            {"alt", "stopped"}};
  }
  const char* state = figures->running ? "running" : "idle";
  std::string text =
      figures->running ? running_line(*figures->running) : paused_line(figures->today_ms);
  // The line break in the tooltip is escaped when the JSON is dumped, so the printed output is
  // still one line.
  std::string tooltip = figures->running ? shown_name(figures->running->name) + ": " +
                                               clock_time(figures->running->focus_ms) + "\n"
                                         : std::string("No timer running\n");
  tooltip += "Today: " + clock_time(figures->today_ms);
  return {{"text", text}, {"tooltip", tooltip}, {"class", state}, {"alt", state}};
}

}  // namespace

std::optional<StatusFormat> parse_status_format(std::string_view name) {
  if (name == "text") return StatusFormat::Text;
  if (name == "json") return StatusFormat::Json;
  if (name == "waybar") return StatusFormat::Waybar;
  if (name == "polybar") return StatusFormat::Polybar;
  return std::nullopt;
}

std::string clock_time(std::int64_t ms) {
  // Part seconds are dropped: 3725999 ms is 3725 seconds and reads "1:02:05". Even the largest
  // 64-bit value gives 13 digits of hours, which fits the buffer.
  const std::int64_t seconds = ms > 0 ? ms / 1000 : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

json state_json(const StatusFigures& figures) {
  json running = nullptr;
  if (figures.running) {
    running = {{"id", figures.running->id},
               {"name", figures.running->name},
               {"focusMs", figures.running->focus_ms}};
  }
  return {{"running", running}, {"todayMs", figures.today_ms}};
}

std::optional<StatusFigures> figures_from_json(const json& state) {
  if (!state.is_object()) return std::nullopt;
  const auto today = state.find("todayMs");
  const auto running = state.find("running");
  // "running" must be there even when no timer runs, as null; a missing key rejects the whole
  // value. Times must be JSON integers, so 1500.0 is refused too.
  if (today == state.end() || !today->is_number_integer() || running == state.end()) {
    return std::nullopt;
  }
  StatusFigures figures{.today_ms = today->get<std::int64_t>()};
  if (running->is_null()) return figures;
  if (!running->is_object()) return std::nullopt;
  const auto id = running->find("id");
  const auto name = running->find("name");
  const auto focus = running->find("focusMs");
  if (id == running->end() || !id->is_string() || name == running->end() || !name->is_string() ||
      focus == running->end() || !focus->is_number_integer()) {
    return std::nullopt;
  }
  figures.running =
      RunningTask{id->get<std::string>(), name->get<std::string>(), focus->get<std::int64_t>()};
  return figures;
}

std::string format_status(const std::optional<StatusFigures>& figures, StatusFormat format) {
  const auto dump = [](const json& value) {
    // Indent -1 keeps the JSON on one line, and the false leaves non-ASCII letters unescaped. With
    // the replace handler, a name holding broken UTF-8 gets replacement characters, where the
    // default would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  switch (format) {
    case StatusFormat::Waybar:
      return dump(waybar_json(figures));
    case StatusFormat::Json:
      return dump(figures ? figures_json(*figures) : json{{"instance", false}, {"running", false}});
    case StatusFormat::Polybar:
      if (!figures) return "Norva is not running";
      return polybar_safe(figures->running ? running_line(*figures->running)
                                           : paused_line(figures->today_ms));
    // Text leaves the switch for the return below, which also gives every path through the
    // function a result.
    case StatusFormat::Text:
      break;
  }
  return figures ? text_line(*figures) : "Norva is not running";
}

}  // namespace norva::remote
