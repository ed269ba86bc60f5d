// Where the web views keep their data: local storage, among others.
#pragma once

#include <string>

namespace norva::shell::gtk {

// $XDG_DATA_HOME/norva
std::string web_data_folder();

}  // namespace norva::shell::gtk
