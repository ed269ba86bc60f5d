// The names the page may use in the sync folder's norva/ folder: always "<device>/<file>", one
// folder deep, so nothing it names can lie outside norva/. Reading takes any such name (other
// devices' files, a sync engine's copies); writing takes only this device's own kinds of file.
#pragma once

#include <optional>
#include <string_view>

namespace norva::sync_names {

struct Name {
  std::string_view device;  // the folder in norva/
  std::string_view file;    // the file in it
};

// "<device>/<file>" where neither part is empty, "." or "..", and neither holds a slash or a NUL;
// nullopt for anything else.
std::optional<Name> split(std::string_view name);

// A device's folder as this host writes it: 1 to 64 of A-Z, a-z, 0-9 and "-".
bool is_device(std::string_view device);

// "<device>/journal-<n>.jsonl": a journal segment, the only kind appended to or removed.
bool is_journal(std::string_view name);

// "<device>/snapshot-<n>.json" or "<device>/device.json": the files replaced whole.
bool is_replaced_whole(std::string_view name);

}  // namespace norva::sync_names
