#include "lib/commands/commands.h"

#include <exception>
#include <string>
#include <utility>

#include "lib/commands/command_table.h"

namespace norva {
namespace {

using nlohmann::json;
using shell::CommandError;

// The whole call on the worker: checking a large text (is it JSON?) costs the main loop nothing
// either. The arguments are copied once here, on the main thread, which the call's own text
// already paid for.
shell::CommandResult on_worker(const CommandSpec& declared, const json& args, RunState& run,
                               std::time_t now) {
  return shell::Later{[&declared, &run, now, args](shell::Reply reply) mutable {
    run.files.post(
        [&declared, now, args = std::move(args), reply = std::move(reply)]() mutable {
          try {
            auto checked = check_args(declared.name, declared.args, std::move(args));
            if (auto* refused = std::get_if<CommandError>(&checked)) return reply(*refused);
            reply(declared.work(std::get<Args>(checked), now));
          } catch (const std::exception& failure) {
            // Nothing thrown on the worker may end the program; the page hears why.
            reply(CommandError{std::string(declared.name) + " failed: " + failure.what()});
          }
        },
        declared.writes ? FileWorker::AtEnd::Finish : FileWorker::AtEnd::Drop);
  }};
}

}  // namespace

shell::CommandResult handle_command(shell::Shell& shell, std::string_view window,
                                    std::string_view name, const json& args, RunState& run,
                                    std::time_t now) {
  const CommandSpec* declared = find_command(name);
  if (!declared) return shell::NotHandled{};
  if (declared->answers == Answers::OnWorker) return on_worker(*declared, args, run, now);
  auto checked = check_args(declared->name, declared->args, args);
  if (auto* refused = std::get_if<CommandError>(&checked)) return std::move(*refused);
  Call call{shell, window, run, now};
  return declared->handle(call, std::get<Args>(checked));
}

shell::CommandResult handle_command(shell::Shell& shell, std::string_view window,
                                    std::string_view name, const json& args, RunState& run) {
  return handle_command(shell, window, name, args, run, std::time(nullptr));
}

}  // namespace norva
