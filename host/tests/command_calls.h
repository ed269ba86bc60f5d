// Calls the host's commands as a page's call reaches them, through the dispatcher, for tests of
// src/lib; a command that answers later is run to its answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "lib/commands/commands.h"

namespace norva::test_calls {

// Starts `later` and waits for its answer, which a file command gives on the worker's thread.
// `meanwhile` runs on this thread once the command has started (it may answer a dialog).
inline shell::Answer await_answer(const shell::Later& later,
                                  const std::function<void()>& meanwhile = {}) {
  struct Slot {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<shell::Answer> answer;
  };
  auto slot = std::make_shared<Slot>();
  later.start([slot](shell::Answer answer) {
    std::lock_guard lock(slot->mutex);
    if (!slot->answer) slot->answer = std::move(answer);
    slot->answered.notify_all();
  });
  if (meanwhile) meanwhile();
  std::unique_lock lock(slot->mutex);
  // A bound only for a command that never answers, which fails the test rather than hang it.
  if (!slot->answered.wait_for(lock, std::chrono::seconds(30),
                               [&] { return slot->answer.has_value(); })) {
    return shell::CommandError{"no answer"};
  }
  return *slot->answer;
}

// One run's state, as the program keeps it, for calling commands on `shell`.
struct Calls {
  explicit Calls(shell::Shell& on, bool show_main = true) : desktop(on), start_up(show_main) {}

  // What the dispatcher gives the shell.
  shell::CommandResult call(std::string_view name,
                            const nlohmann::json& args = nlohmann::json::object(),
                            std::string_view window = "main") {
    return clock ? handle_command(desktop, window, name, args, run, *clock)
                 : handle_command(desktop, window, name, args, run);
  }

  // The same, run to its answer; a name that is not handled answers "not handled".
  shell::Answer answer(std::string_view name, const nlohmann::json& args = nlohmann::json::object(),
                       const std::function<void()>& meanwhile = {}) {
    auto result = call(name, args);
    if (auto* value = std::get_if<nlohmann::json>(&result)) return *value;
    if (auto* error = std::get_if<shell::CommandError>(&result)) return *error;
    if (auto* later = std::get_if<shell::Later>(&result)) return await_answer(*later, meanwhile);
    return shell::CommandError{"not handled"};
  }

  shell::Shell& desktop;
  RestoreNotice notice;
  StartUp start_up;
  RunState run{notice, start_up};
  // The host's clock for the commands; unset: the real one.
  std::optional<std::time_t> clock;
};

}  // namespace norva::test_calls
