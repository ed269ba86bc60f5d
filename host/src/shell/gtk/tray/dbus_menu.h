// The item's menu over D-Bus (com.canonical.dbusmenu), which StatusNotifierItem hosts draw
// themselves: a root with one standard entry per menu entry, ids counted from 1.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace norva::shell::gtk {

inline constexpr const char* kDbusMenuPath = "/MenuBar";

class DbusMenu {
 public:
  DbusMenu(std::vector<MenuEntry> entries, std::function<void(std::string_view)> on_choose);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // Exports the menu at kDbusMenuPath; false (with `error` set) when that fails.
  bool export_on(GDBusConnection* connection, std::string& error);

 private:
  static void on_method(GDBusConnection*, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);

  GVariant* properties_of(gint32 id, const gchar* const* names) const;
  GVariant* layout_of(gint32 id, gint32 depth, const gchar* const* names) const;
  bool known(gint32 id) const { return id >= 0 && id <= static_cast<gint32>(entries_.size()); }
  bool handle_event(gint32 id, const gchar* event);

  std::vector<MenuEntry> entries_;
  std::function<void(std::string_view)> on_choose_;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
};

}  // namespace norva::shell::gtk
