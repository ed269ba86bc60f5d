// The item's menu as a GTK menu, for trays that leave drawing the menu to the program
// (the X11 system tray, and StatusNotifierItem hosts that call ContextMenu).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace norva::shell::gtk {

class ContextMenu {
 public:
  ContextMenu(const std::vector<MenuEntry>& entries,
              std::function<void(std::string_view)> on_choose);
  ~ContextMenu();
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  GtkMenu* menu() const { return GTK_MENU(menu_); }
  // Opens at the pointer (no triggering event to anchor it to).
  void popup_at_pointer();
  // Told true when the menu opens and false when it closes.
  void on_open_changed(std::function<void(bool)> callback) {
    on_open_changed_ = std::move(callback);
  }

 private:
  struct Entry {
    ContextMenu* owner;
    std::string id;
    GtkWidget* item;
    std::function<bool()> checked;
  };
  // Check items show their state as it is when the menu opens.
  void refresh_checks();

  GtkWidget* menu_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::function<void(std::string_view)> on_choose_;
  std::function<void(bool)> on_open_changed_;
  bool refreshing_ = false;
};

}  // namespace norva::shell::gtk
