/*
 * Derives the value that stands for this computer and account by mixing the system's machine id
 * with the user's name in a keyed hash. The id comes from the first source that gives any text,
 * with the host name as the last resort, and the user from the password database or else the
 * number. Nothing is stored, so the value stays the same between starts only while these inputs
 * do.
 */
#include "lib/sync/machine_id.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>

namespace norva {
namespace {

constexpr std::string_view key = "dev.norva.Norva sync machine";

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\r\n";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::optional<std::string> read_id(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A machine id is 32 hex digits and a new line; more is not read.
  std::string text(256, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A blank file counts as a missing one, so that this_machine goes on to its next source.
  if (trimmed(text).empty()) return std::nullopt;
  return text;
}

std::string user_name() {
  passwd entry{};
  passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  // No entry for the user (a container): the number still tells accounts apart.
  return "uid " + std::to_string(::getuid());
}

}  // namespace

// The trimmed id is the HMAC's key and the user with the program's constant is its data. The NUL
// between them marks where the name ends: for "ana" the data is "ana", NUL, then the constant.
std::string machine_key(std::string_view machine_id, std::string_view user) {
  const std::string_view id = trimmed(machine_id);
  std::string message(user);
  message.push_back('\0');
  message.append(key);
  std::unique_ptr<gchar, decltype(&g_free)> hex(
      g_compute_hmac_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(id.data()),
                              id.size(), reinterpret_cast<const guchar*>(message.data()),
                              message.size()),
      &g_free);
  return hex.get();
}

std::string this_machine() {
  auto id = read_id("/etc/machine-id");
  if (!id) id = read_id("/var/lib/dbus/machine-id");
  if (!id) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    id = std::string("host ") + host;
  }
  return machine_key(*id, user_name());
}

}  // namespace norva
