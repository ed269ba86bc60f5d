// The symbolic tray icon written where StatusNotifierItem hosts can load it by name
// (IconName + IconThemePath): they read icons from files, not from our memory.
#pragma once

#include <string>
#include <string_view>

#include "shell/common/icon_pixmaps.h"

namespace norva::shell::gtk {

class SymbolicIcon {
 public:
  // Creates a private folder named after `folder_name` in the user's runtime directory, for
  // the icon `name` drawn by `svg` in the symbolic-icon colour.
  SymbolicIcon(std::string_view folder_name, std::string name, std::string svg);
  ~SymbolicIcon();  // removes the folder
  SymbolicIcon(const SymbolicIcon&) = delete;
  SymbolicIcon& operator=(const SymbolicIcon&) = delete;

  const std::string& name() const { return name_; }

  // Writes the icon with `colour` as the colour hosts use when they do not recolour it.
  // Returns the folder to give as IconThemePath, or "" when it cannot be written.
  std::string write(common::Rgb colour);

 private:
  std::string name_;
  std::string svg_;
  std::string dir_;
};

}  // namespace norva::shell::gtk
