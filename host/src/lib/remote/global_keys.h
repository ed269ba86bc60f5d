// Keys the user turns on in Settings that work in every program: one toggles the timer, one
// shows the popup. Written as GTK writes accelerators ("<Super><Alt>t"); checked here before
// the backend grabs them, and a press goes to the same actions as the command line's.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace norva {

class RemoteDesk;

namespace global_keys {

// The longest accelerator text taken; a real one is a few modifiers and a key name.
inline constexpr std::size_t max_bytes = 64;

// An accelerator written the one way: modifiers in a fixed order, each once, then the key.
struct Accelerator {
  std::string text;
};

// Why the text is no key to grab, in words Settings shows.
struct Refusal {
  std::string message;
};

// Modifiers: <Shift>, <Control> (<Ctrl>, <Primary>), <Alt> (<Mod1>), <Super>, <Hyper>, <Meta>,
// any case. At least one besides Shift: a plain key grabbed for the whole desktop could not be
// typed anywhere else.
std::variant<Accelerator, Refusal> parse(std::string_view text);

// The page's `set_global_keys`: {"toggle": text | null, "popup": text | null}, null for off.
// Grabs what is on (ungrabbing what was), and answers
// {"available": bool, "toggle": {"state", "message"}, "popup": {...}} with state "off",
// "grabbed", "taken" (another program holds it) or "invalid".
nlohmann::json apply(shell::Shell& shell, RemoteDesk& remote,
                     const std::optional<std::string>& toggle,
                     const std::optional<std::string>& popup);

}  // namespace global_keys
}  // namespace norva
