// Norva's command line: `norva status|start|pause|toggle|add|done|open`, read into a request,
// and what each request does against the running instance (through shell::RemoteClient).
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "lib/remote/status_format.h"
#include "shell/shell.h"

namespace norva::remote {

// The exit status of every command, as `norva --help` lists them.
enum class Exit : int {
  Ok = 0,
  Failed = 1,       // the instance could not be reached in time or answered oddly
  Usage = 2,        // the command line itself is wrong
  NotRunning = 3,   // `status`: no instance runs
  NoBus = 4,        // no session bus to reach an instance through
  UnknownTask = 5,  // no task matches the name (or no task to toggle)
  Ambiguous = 6,    // the name matches several tasks
  Refused = 7,      // the list's rules refuse it: the add form's name rules, a completed task
};

struct CliRequest {
  std::string verb;  // "status", "start", "pause", "toggle", "add", "done", "open"
  std::string name;  // start, add, done: the task's name (or id)
  StatusFormat format = StatusFormat::Text;
  bool follow = false;  // status: one line per change until stopped
  bool help = false;    // print the verb's help (or the program's, for an empty verb)
};

struct UsageError {
  std::string message;
  std::string verb;  // whose help to point to; empty: the program's
};

// `args` are the words after the program's name. nullopt: they ask for no command (no words,
// or the start options the program takes: "--hidden"), so the program starts as usual.
std::optional<std::variant<CliRequest, UsageError>> parse_command_line(
    std::span<const std::string_view> args);

// The help for `verb`; the program's for "" (every command and the exit statuses).
std::string help_text(std::string_view verb);

// The exit status for an instance's answer's `outcome` ("ok", "unknown", "ambiguous",
// "refused"); Failed for anything else.
Exit exit_for_outcome(std::string_view outcome);

struct CliTiming {
  // How long a start of the program (for commands other than status) may take to come up.
  std::chrono::milliseconds launch_wait{60'000};
  // How long the instance may take to answer one request.
  std::chrono::milliseconds answer_wait{30'000};
};

// Runs `request` through `client`, printing results to `out` and complaints to `err`; answers
// the exit status. The instance is started hidden for every command but status when none runs.
int run_command_line(const CliRequest& request, shell::RemoteClient& client, std::FILE* out,
                     std::FILE* err, CliTiming timing = {});

}  // namespace norva::remote
