#include "lib/data/data_paths.h"

#include <mutex>
#include <optional>
#include <utility>

namespace norva {
namespace {

// Set on the main thread, read by the file worker too.
std::mutex mutex;
std::optional<std::filesystem::path> folder_set;

}  // namespace

void set_data_folder(std::filesystem::path folder) {
  std::lock_guard lock(mutex);
  folder_set = std::move(folder);
}

std::variant<std::filesystem::path, shell::Error> data_folder_path() {
  std::lock_guard lock(mutex);
  if (!folder_set) return shell::Error{"the data folder is not known yet"};
  return *folder_set;
}

}  // namespace norva
