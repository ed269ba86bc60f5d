/*
 * Turns start at login on and off by writing or removing one desktop entry file. set_enabled first
 * reads any file already there and goes on only if it carries kMark; autostart_entry then rewrites
 * the installed entry line by line and adds that mark. No state is kept in memory. The two
 * readers, is_ours and enabled_in, share each_main_line, so keys in other groups, such as those of
 * an action, do not count.
 */
#include "lib/start/autostart.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "lib/config.h"

namespace norva::autostart {
namespace {

namespace fs = std::filesystem;

// Marks an entry as ours: only such a file is replaced or removed.
constexpr std::string_view kMark = "X-Norva-Autostart=true";

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the [Desktop Entry] group, comments and other groups left out.
template <typename Visit>
void each_main_line(std::string_view text, Visit visit) {
  bool in_main = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Files with Windows line ends would otherwise match neither the group header nor the mark.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('[')) {
      in_main = line == "[Desktop Entry]";
    } else if (in_main && !line.starts_with('#')) {
      visit(line);
    }
  }
}

bool is_ours(std::string_view text) {
  bool ours = false;
  // The whole line must equal the mark, so one with spaces around "=" does not make the file ours.
  each_main_line(text, [&](std::string_view line) { ours = ours || line == kMark; });
  return ours;
}

bool enabled_in(std::string_view text) {
  // A file with neither key is on. One matching line switches it off, and a later "Hidden=false"
  // does not switch it back.
  bool enabled = true;
  each_main_line(text, [&](std::string_view line) {
    auto key_is = [&](std::string_view key, std::string_view value) {
      const auto eq = line.find('=');
      if (eq == std::string_view::npos) return false;
      auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
      };
      return trim(line.substr(0, eq)) == key && trim(line.substr(eq + 1)) == value;
    };
    if (key_is("Hidden", "true") || key_is("X-GNOME-Autostart-enabled", "false")) {
      enabled = false;
    }
  });
  return enabled;
}

// One Exec argument, quoted where the desktop entry rules ask for it, then escaped as a
// string value (backslashes doubled).
std::string exec_argument(std::string_view argument) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
  std::string quoted;
  if (quote) quoted += '"';
  for (char c : argument) {
    // A lone "%" starts a field code in Exec, so a literal one is doubled, quoted or not.
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
  }
  if (quote) quoted += '"';
  // The second pass works on the result of the first, so the order matters. For /a$b the first
  // gives "/a\$b" with its quotes and this one "/a\\$b"; a backslash in the path ends up as four.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '\n') {
      value += "\\n";
    } else {
      value += c;
    }
  }
  return value;
}

shell::Error failure(std::string_view what, const fs::path& file, const std::error_code& error) {
  return {std::string(what) + " " + file.string() + ": " + error.message()};
}

}  // namespace

std::variant<Place, shell::Error> place_from_environment() {
  fs::path config;
  // An empty or relative XDG_CONFIG_HOME is passed over and HOME is tried.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute()) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = fs::path(home) / ".config";
  } else {
    return shell::Error{"neither XDG_CONFIG_HOME nor HOME names a folder"};
  }
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return failure("cannot read", "/proc/self/exe", error);
  return Place{config / "autostart" / (std::string(config::app_id) + ".desktop"),
               std::move(executable)};
}

std::string autostart_entry(std::string_view entry, const fs::path& executable) {
  const std::string exec =
      "Exec=" + exec_argument(executable.string()) + " " + std::string(hidden_argument);
  std::string out;
  bool in_main = false;
  bool wrote_exec = false;
  // Closes the main group, at the next header or at the end of the text: adds the Exec line if
  // none was seen, then the mark. Clearing in_main makes a second call do nothing.
  auto finish_main = [&] {
    if (!in_main) return;
    if (!wrote_exec) out += exec + "\n";
    out += std::string(kMark) + "\n";
    in_main = false;
  };
  std::string_view text = entry;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.starts_with('[')) {
      finish_main();
      in_main = line == "[Desktop Entry]";
    } else if (in_main && (line.starts_with("Exec=") || line.starts_with("TryExec="))) {
      // TryExec names the program as installed; the entry now points at this one.
      if (line.starts_with("Exec=")) {
        out += exec + "\n";
        wrote_exec = true;
      }
      continue;
    } else if (in_main && line == kMark) {
      // An old mark is dropped, because finish_main writes one; a marked entry passed in again
      // still has a single mark.
      continue;
    } else if (!in_main && line.starts_with("Exec=norva ")) {
      // An action's command runs this program too.
      out += "Exec=";
      out += exec_argument(executable.string());
      // The cut stops before the space, so the action's own arguments are kept: "Exec=norva --x"
      // becomes "Exec=/opt/norva --x".
      out += line.substr(std::string_view("Exec=norva").size());
      out += '\n';
      continue;
    }
    out += line;
    out += '\n';
  }
  finish_main();
  return out;
}

bool is_enabled(const fs::path& file) {
  const auto text = read_file(file);
  return text && enabled_in(*text);
}

std::variant<bool, shell::Error> set_enabled(const Place& place, std::string_view entry, bool on) {
  std::error_code error;
  const bool present = fs::exists(place.file, error);
  if (error) return failure("cannot look at", place.file, error);
  if (present) {
    const auto text = read_file(place.file);
    if (!text) return shell::Error{"cannot read " + place.file.string()};
    if (!is_ours(*text)) {
      // The answer is only the state that already holds; a file of another origin is neither
      // rewritten nor removed.
      if (enabled_in(*text) == on) return on;
      return shell::Error{place.file.string() +
                          " was not written by Norva and is left alone; change it where it "
                          "was made, or remove it"};
    }
  }
  if (!on) {
    // Removing a file that is not there is no error, so switching off twice answers false both
    // times.
    fs::remove(place.file, error);
    if (error) return failure("cannot remove", place.file, error);
    return false;
  }
  fs::create_directories(place.file.parent_path(), error);
  if (error) return failure("cannot create", place.file.parent_path(), error);
  // Written whole and then moved in place, so a session starting meanwhile never reads half.
  fs::path partial = place.file;
  // The partial file lies in the same folder, so the rename stays within one file system and
  // replaces the old entry in one step.
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << autostart_entry(entry, place.executable);
    // Closing flushes what is still buffered, so a full disk shows in the test below, before the
    // old entry is replaced.
    out.close();
    if (!out) return shell::Error{"cannot write " + partial.string()};
  }
  fs::rename(partial, place.file, error);
  if (error) {
    fs::remove(partial);
    return failure("cannot write", place.file, error);
  }
  return true;
}

}  // namespace norva::autostart
