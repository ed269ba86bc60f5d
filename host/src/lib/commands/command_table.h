// Every native command the page may call, declared once: its name, its arguments (command_args.h)
// and when it answers. The page's declaration of the same (page/host-command-table.ts) is
// rendered from this table, and a host test holds the committed file to it.
#pragma once

#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "lib/commands/command_args.h"
#include "lib/commands/commands.h"
#include "shell/shell.h"

namespace norva {

enum class Answers {
  Now,          // on the main thread, before the call returns
  AfterDialog,  // on the main thread it opens a dialog; the answer comes once it is closed
  OnWorker,     // all of it, the argument checks included, runs on the file worker
};

// One call, on the main thread.
struct Call {
  shell::Shell& shell;
  std::string_view window;  // the label of the window whose page called
  RunState& run;
  std::time_t now;  // the host's clock when the call came
};

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
  Answers answers = Answers::Now;
  // Now and AfterDialog: runs on the main thread with the checked arguments.
  shell::CommandResult (*handle)(Call&, Args&) = nullptr;
  // OnWorker: runs on the file worker and never touches the shell.
  shell::Answer (*work)(Args&, std::time_t now) = nullptr;
  // OnWorker: still run when the program ends before the worker got to it.
  bool writes = false;
};

std::span<const CommandSpec> command_table();

// nullptr for a name that is not exactly one of the table's.
const CommandSpec* find_command(std::string_view name);

// The table as the page's TypeScript declaration: each command's name and its arguments' keys
// and types.
std::string command_table_typescript();

}  // namespace norva
