// Start at login through the freedesktop autostart folder: a copy of the program's desktop
// entry in $XDG_CONFIG_HOME/autostart whose Exec starts this executable hidden. The state is
// read back from that file each time, so a file the user removes by hand reads as off.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace norva::autostart {

// The argument that makes a start show only the tray item.
inline constexpr std::string_view hidden_argument = "--hidden";

struct Place {
  std::filesystem::path file;        // the autostart entry
  std::filesystem::path executable;  // what it starts
};

// $XDG_CONFIG_HOME (else $HOME/.config)/autostart/<app id>.desktop and the running
// executable; an error when neither variable names a folder.
std::variant<Place, shell::Error> place_from_environment();

// The program's desktop entry (as installed), embedded at build time.
std::string_view desktop_entry();

// `entry` with its Exec line replaced by `executable` plus the hidden argument, and marked
// as written by Norva.
std::string autostart_entry(std::string_view entry, const std::filesystem::path& executable);

// Whether the file there starts a program at login: present and not switched off by
// Hidden=true or X-GNOME-Autostart-enabled=false, whoever wrote it.
bool is_enabled(const std::filesystem::path& file);

// On writes the entry (replacing one of ours), off removes ours. A file that Norva did not
// write is left alone: when it already does what was asked the answer is its state, else
// an error. Answers the state now in effect.
std::variant<bool, shell::Error> set_enabled(const Place& place, std::string_view entry, bool on);

}  // namespace norva::autostart
