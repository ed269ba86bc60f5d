// The symbolic tray icon written where StatusNotifierItem hosts can load it by name
// (IconName + IconThemePath): they read icons from files, not from our memory.
#pragma once

#include <string>

#include "shell/gtk/tray/icon_pixmaps.h"

namespace norva::shell::gtk {

inline constexpr const char* kSymbolicIconName = "norva-symbolic";

class SymbolicIcon {
 public:
  SymbolicIcon();   // creates a private folder in the user's runtime directory
  ~SymbolicIcon();  // removes it
  SymbolicIcon(const SymbolicIcon&) = delete;
  SymbolicIcon& operator=(const SymbolicIcon&) = delete;

  // Writes the icon with `colour` as the colour hosts use when they do not recolour it.
  // Returns the folder to give as IconThemePath, or "" when it cannot be written.
  std::string write(Rgb colour);

 private:
  std::string dir_;
};

}  // namespace norva::shell::gtk
