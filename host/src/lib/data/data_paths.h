// Where Norva keeps the user's data: the folder the shell keeps the pages' storage in, told once
// at start (before the pages load, so before any command), so that the backups and the archive
// sit beside the storage they copy, wherever the platform put it.
#pragma once

#include <filesystem>
#include <variant>

#include "shell/shell.h"

namespace norva {

void set_data_folder(std::filesystem::path folder);

// The folder, or an error before it is known.
std::variant<std::filesystem::path, shell::Error> data_folder_path();

}  // namespace norva
