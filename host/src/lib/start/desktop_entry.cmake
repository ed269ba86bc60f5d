# Embeds the desktop entry (host/packaging/dev.norva.Norva.desktop) in the executable, the
# source of the autostart entry that "Start at login" writes. Included from
# host/CMakeLists.txt: defines NORVA_DESKTOP_ENTRY_SOURCE.
set(norva_desktop_entry_file "${CMAKE_CURRENT_LIST_DIR}/../../../packaging/dev.norva.Norva.desktop")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${norva_desktop_entry_file}")
file(READ "${norva_desktop_entry_file}" NORVA_DESKTOP_ENTRY)
set(NORVA_DESKTOP_ENTRY_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/desktop_entry.cpp")
file(CONFIGURE OUTPUT "${NORVA_DESKTOP_ENTRY_SOURCE}" CONTENT [[// Generated from @norva_desktop_entry_file@; do not edit.
#include "lib/start/autostart.h"

namespace norva::autostart {

std::string_view desktop_entry() {
  return R"entry(@NORVA_DESKTOP_ENTRY@)entry";
}

}  // namespace norva::autostart
]] @ONLY)
