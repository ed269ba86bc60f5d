// Where the web views keep their data: local storage, among others.
#pragma once

#include <string>
#include <string_view>

namespace norva::shell::gtk {

// $XDG_DATA_HOME/<folder_name>
std::string web_data_folder(std::string_view folder_name);

}  // namespace norva::shell::gtk
