// The command table as the page's TypeScript declaration (page/host-command-table.ts), written
// as Prettier would, so the committed file passes the page's format check unchanged.
#include <string>

#include "lib/commands/command_table.h"

namespace norva {
namespace {

// An empty list of allowed values gives the plain type; otherwise the values become a union of
// literals, so integers 1 and 2 give 1 | 2. Null is not dealt with here: command_table_typescript
// adds it after the type.
std::string type_of(const ArgSpec& arg) {
  switch (arg.type) {
    case ArgType::Boolean:
      return "boolean";
    case ArgType::StringList:
      return "string[]";
    case ArgType::Integer: {
      if (arg.integers.empty()) return "number";
      std::string type;
      for (auto value : arg.integers) {
        if (!type.empty()) type.append(" | ");
        type.append(std::to_string(value));
      }
      return type;
    }
    case ArgType::String:
      break;
  }
  if (arg.choices.empty()) return "string";
  std::string type;
  for (auto choice : arg.choices) {
    if (!type.empty()) type.append(" | ");
    // A choice goes between the quotes as it stands, so it must hold no quote or backslash of its
    // own.
    type.append("\"").append(choice).append("\"");
  }
  return type;
}

// What the type cannot say of a string.
std::string note_of(const ArgSpec& arg) {
  std::string note;
  switch (arg.form) {
    case TextForm::Any:
      break;
    case TextForm::Colour:
      note = "A colour, \"#rrggbb\".";
      break;
    case TextForm::Day:
      note = "A day, YYYY-MM-DD.";
      break;
    case TextForm::JsonText:
      note = "JSON text.";
      break;
    case TextForm::JsonList:
      note = "JSON text of a list.";
      break;
  }
  // Zero means there is no limit to note. After a form's sentence the limit needs a leading space:
  // a Day of 10 bytes reads "A day, YYYY-MM-DD. At most 10 bytes."
  if (arg.max_bytes > 0) {
    note.append(note.empty() ? "At most " : " At most ")
        .append(std::to_string(arg.max_bytes))
        .append(" bytes.");
  }
  return note;
}

}  // namespace

// Commands and arguments come out in table order, so reordering the table changes the text just as
// a new command does.
std::string command_table_typescript() {
  std::string text =
      "// The host's native commands and their arguments, rendered from its command table\n"
      "// (host/src/lib/command_table.cpp). Not to be edited: a host test fails when this file "
      "and\n"
      "// the table differ, and says how to write it again.\n"
      "\n"
      "/** The arguments of a command that takes none. */\n"
      "export type NoArgs = Record<string, never>;\n"
      "\n"
      "/** Each command's arguments, by the command's name. */\n"
      "export interface HostCommandArgs {\n";
  for (const auto& command : command_table()) {
    text.append("  ").append(command.name).append(": ");
    if (command.args.empty()) {
      text += "NoArgs;\n";
      continue;
    }
    text += "{\n";
    for (const auto& arg : command.args) {
      if (auto note = note_of(arg); !note.empty())
        text.append("    /** ").append(note).append(" */\n");
      // Optional and nullable are independent: an argument that is both comes out as key?: string
      // | null, so it may be left out or sent as null.
      text.append("    ").append(arg.key).append(arg.required ? ": " : "?: ");
      text.append(type_of(arg)).append(arg.nullable ? " | null;\n" : ";\n");
    }
    text += "  };\n";
  }
  text +=
      "}\n"
      "\n"
      "export type HostCommand = keyof HostCommandArgs;\n";
  return text;
}

}  // namespace norva
