// Watching a folder and its direct subfolders with GIO's file monitors (inotify on Linux).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/shell.h"

namespace norva::shell::gtk {

std::unique_ptr<FolderWatch> create_folder_watch(const std::string& folder,
                                                 std::function<void()> changed);

}  // namespace norva::shell::gtk
