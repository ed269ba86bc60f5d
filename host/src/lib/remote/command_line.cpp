/*
 * Turns command-line words into a request, carries it out against the running instance and yields
 * the exit status. One table of verbs drives both parsing and help. `status` only reads, so it has
 * a path of its own and never starts anything; the other verbs launch an instance when none runs,
 * send it one call and map the outcome in its answer to a status. Results go to `out` and
 * complaints to `err`, so a script can read either alone.
 */
#include "lib/remote/command_line.h"

#include <array>
#include <nlohmann/json.hpp>

#include "lib/start/autostart.h"
#include "lib/tray/tray_text.h"

namespace norva::remote {
namespace {

using nlohmann::json;

// `name` is both the word typed and the action sent to the instance, so renaming a verb changes
// the request too.
struct Verb {
  std::string_view name;
  bool takes_name;
  std::string_view usage;
  std::string_view summary;
};

// The array's size must equal the number of entries: a spare one would have an empty name, and
// help_text("") would find it instead of giving the program's help.
constexpr std::array<Verb, 7> verbs{{
    {"status", false, "norva status [--format text|json|waybar|polybar] [--follow]",
     "Print the running timer and today's total. --follow prints a new line at each change\n"
     "(once a second while a timer runs) until stopped; it waits for Norva when it is not\n"
     "running. Exits 3 when Norva is not running (without --follow)."},
    {"start", true, "norva start NAME",
     "Start the timer of today's task NAME: its name (any case), a part of its name that no\n"
     "other task of today holds, or its id. Any other running timer pauses."},
    {"pause", false, "norva pause", "Pause the running timer, if any."},
    {"toggle", false, "norva toggle",
     "Pause the running timer; when none runs, start today's task that ran last."},
    {"add", true, "norva add NAME",
     "Add a task for today, with the add form's rules: the name is trimmed, at most 500\n"
     "characters, without control characters, and not already used today."},
    {"done", true, "norva done NAME",
     "Complete today's task NAME (matched as for start); its timer stops."},
    {"open", false, "norva open", "Show Norva's main window."},
}};

// Written out by hand from the `Exit` enum; a status changed in one has to be changed in the
// other.
constexpr std::string_view exit_statuses =
    "Exit status:\n"
    "  0  done\n"
    "  1  Norva did not answer in time, or answered in a way this command does not understand\n"
    "  2  the command line is wrong\n"
    "  3  Norva is not running (status)\n"
    "  4  no session bus to reach Norva through\n"
    "  5  no task matches the name (toggle: no task ran today)\n"
    "  6  the name matches several tasks\n"
    "  7  refused by the list's rules (the add form's name rules, a completed task)\n";

// Matches case and all, so "Start" is unknown. The pointer leads into the constant table and stays
// valid for the whole run.
const Verb* find_verb(std::string_view name) {
  for (const auto& verb : verbs) {
    if (verb.name == name) return &verb;
  }
  return nullptr;
}

bool is_help(std::string_view word) { return word == "--help" || word == "-h"; }

// Reads the words left to right and returns at the first one that settles the matter, be it a help
// option or an error. After `--` each word is taken as a name: `norva add -- --help` asks for a
// task called "--help".
std::variant<CliRequest, UsageError> parse_verb(const Verb& verb,
                                                std::span<const std::string_view> rest) {
  CliRequest request{.verb = std::string(verb.name)};
  std::optional<std::string> name;
  bool only_names = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string_view word = rest[i];
    const auto usage = [&](std::string message) {
      return UsageError{std::move(message), std::string(verb.name)};
    };
    if (!only_names && is_help(word)) {
      request.help = true;
      return request;
    }
    if (!only_names && word == "--") {
      only_names = true;
      continue;
    }
    if (!only_names && verb.name == "status" && word == "--follow") {
      request.follow = true;
      continue;
    }
    // `--format json` uses up two words, hence the `++i` below; `--format=json` is a single word,
    // and `--format=` passes an empty value on to be judged as a format.
    if (!only_names && verb.name == "status" &&
        (word == "--format" || word.starts_with("--format="))) {
      std::string_view value;
      if (word == "--format") {
        if (i + 1 == rest.size())
          return usage("--format needs a value: text, json, waybar or polybar");
        value = rest[++i];
      } else {
        value = word.substr(std::string_view("--format=").size());
      }
      auto format = parse_status_format(value);
      if (!format) {
        return usage("unknown format \"" + tray_text(value) +
                     "\": use text, json, waybar or polybar");
      }
      request.format = *format;
      continue;
    }
    // A lone "-" is not an option and falls through to be a name.
    if (!only_names && word.starts_with("-") && word.size() > 1) {
      return usage("unknown option " + tray_text(word));
    }
    // Also catches stray words after `status`, and words after `--` for verbs without a name.
    if (!verb.takes_name) return usage("takes no name");
    if (name) return usage("takes one name; quote a name with spaces");
    name = std::string(word);
  }
  // The optional tells a missing name from an empty one: `norva add` ends here, while `norva add
  // ""` goes through with an empty name.
  if (verb.takes_name && !name) return UsageError{"needs a task name", std::string(verb.name)};
  request.name = name.value_or("");
  return request;
}

// Flushed line by line because stdio holds back output to a pipe; a follower would otherwise get
// its lines late, and a failed write would not yet show in ferror.
void print_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

int report_error(std::FILE* err, const shell::Error& error, Exit status) {
  print_line(err, "norva: " + error.message);
  return static_cast<int>(status);
}

int status(const CliRequest& request, shell::RemoteClient& client, std::FILE* out, std::FILE* err) {
  if (request.follow) {
    // A bar reading the lines ends the pipe when it goes: stop then.
    auto failed = client.follow([&](const std::optional<json>& state) {
      // Figures stay empty both when there is no state and when the state cannot be read; the line
      // printed is then the same, and following goes on.
      std::optional<StatusFigures> figures;
      if (state) figures = figures_from_json(*state);
      print_line(out, format_status(figures, request.format));
      return !std::ferror(out);
    });
    if (failed) return report_error(err, *failed, Exit::NoBus);
    return static_cast<int>(Exit::Ok);
  }
  auto running = client.running();
  if (auto* error = std::get_if<shell::Error>(&running)) {
    return report_error(err, *error, Exit::NoBus);
  }
  if (!std::get<bool>(running)) {
    // A bar still shows a line; a script reads the status.
    print_line(out, format_status(std::nullopt, request.format));
    return static_cast<int>(Exit::NotRunning);
  }
  auto state = client.state();
  // An error at this point gives 1, not 3, because running() has already found an instance.
  if (auto* error = std::get_if<shell::Error>(&state)) {
    return report_error(err, *error, Exit::Failed);
  }
  auto figures = figures_from_json(std::get<json>(state));
  // Unlike in --follow, a state that cannot be read is an error here, so a script does not take it
  // for "not running".
  if (!figures) {
    return report_error(err, {"Norva's state cannot be read"}, Exit::Failed);
  }
  print_line(out, format_status(figures, request.format));
  return static_cast<int>(Exit::Ok);
}

}  // namespace

// The first word alone decides between a normal start, help and a verb.
std::optional<std::variant<CliRequest, UsageError>> parse_command_line(
    std::span<const std::string_view> args) {
  if (args.empty() || args[0] == autostart::hidden_argument) return std::nullopt;
  if (is_help(args[0]) || args[0] == "help") {
    // `norva help start` gives the help of `start`; `norva help` with a word that is no verb gives
    // the program's help, without an error.
    if (args.size() > 1 && find_verb(args[1])) {
      return CliRequest{.verb = std::string(args[1]), .help = true};
    }
    return CliRequest{.help = true};
  }
  const Verb* verb = find_verb(args[0]);
  if (!verb) return UsageError{"unknown command " + tray_text(args[0]), ""};
  return parse_verb(*verb, args.subspan(1));
}

// A name that is not in the table gets the program's help, just as "" does.
std::string help_text(std::string_view verb_name) {
  if (const Verb* verb = find_verb(verb_name)) {
    return "Usage: " + std::string(verb->usage) + "\n\n" + std::string(verb->summary) +
           "\n\nCommands other than status start Norva hidden when it is not running.\n\n" +
           std::string(exit_statuses);
  }
  std::string text =
      "Usage: norva [COMMAND] [ARGS]\n\n"
      "Without a command, starts Norva (or shows the main window of the one running).\n\n"
      "Commands:\n";
  for (const auto& verb : verbs) text += "  " + std::string(verb.usage) + "\n";
  text +=
      "\nnorva COMMAND --help tells more of each. Commands other than status start Norva\n"
      "hidden when it is not running.\n\n";
  return text + std::string(exit_statuses);
}

Exit exit_for_outcome(std::string_view outcome) {
  if (outcome == "ok") return Exit::Ok;
  if (outcome == "unknown") return Exit::UnknownTask;
  if (outcome == "ambiguous") return Exit::Ambiguous;
  if (outcome == "refused") return Exit::Refused;
  return Exit::Failed;
}

int run_command_line(const CliRequest& request, shell::RemoteClient& client, std::FILE* out,
                     std::FILE* err, CliTiming timing) {
  // Answered before the client is used, so help works without a session bus or an instance.
  if (request.help) {
    const std::string text = help_text(request.verb);
    std::fwrite(text.data(), 1, text.size(), out);
    return static_cast<int>(Exit::Ok);
  }
  if (request.verb == "status") return status(request, client, out, err);

  auto running = client.running();
  if (auto* error = std::get_if<shell::Error>(&running)) {
    return report_error(err, *error, Exit::NoBus);
  }
  if (!std::get<bool>(running)) {
    // The hidden argument makes parse_command_line answer nullopt in the new process, which
    // therefore starts as the program and does not read a command.
    auto failed = client.launch({std::string(autostart::hidden_argument)}, timing.launch_wait);
    if (failed) return report_error(err, *failed, Exit::Failed);
  }
  shell::RemoteCall call{.action = request.verb};
  // These three send a name even when it is empty, leaving the instance to judge it: `norva add
  // ""` sends {"name": ""}. The others send no `name` at all.
  if (!request.name.empty() || request.verb == "start" || request.verb == "add" ||
      request.verb == "done") {
    call.args["name"] = request.name;
  }
  auto answered = client.call(call, timing.answer_wait);
  if (auto* error = std::get_if<shell::Error>(&answered)) {
    return report_error(err, *error, Exit::Failed);
  }
  const json& answer = std::get<json>(answered);
  const auto outcome = answer.find("outcome");
  const auto message = answer.find("message");
  // find gives end() on JSON that is not an object, so the lookups above are valid for any answer.
  // The order of the tests matters: an iterator is read only after it is known not to be end().
  if (!answer.is_object() || outcome == answer.end() || !outcome->is_string() ||
      message == answer.end() || !message->is_string()) {
    return report_error(err, {"Norva's answer cannot be read"}, Exit::Failed);
  }
  const Exit status = exit_for_outcome(outcome->get<std::string>());
  // Names in the message come from the list, which may hold anything: shown made safe.
  const std::string text = tray_text(message->get<std::string>());
  // For example, "ambiguous" becomes status 6 and its message goes to `err` after "norva: ", while
  // "ok" goes to `out` as it is.
  print_line(status == Exit::Ok ? out : err, status == Exit::Ok ? text : "norva: " + text);
  return static_cast<int>(status);
}

}  // namespace norva::remote
