// The item's menu over D-Bus (com.canonical.dbusmenu), which StatusNotifierItem hosts draw
// themselves: a root with one standard entry per menu entry, ids counted from 1.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/tray/dbus_export.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

inline constexpr const char* kDbusMenuPath = "/MenuBar";

class DbusMenu : private DbusObject {
 public:
  DbusMenu(std::vector<MenuEntry> entries, std::function<void(std::string_view)> on_choose);
  ~DbusMenu() override;
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // Exports the menu at kDbusMenuPath; the error when that fails.
  std::optional<Error> export_on(GDBusConnection* connection);

  // Told true when the host reports the menu open and false when it closes.
  void on_open_changed(std::function<void(bool)> callback) {
    on_open_changed_ = std::move(callback);
  }
  // Told when the host asks for the menu's entries before showing it (AboutToShow on the root):
  // some hosts say no more about their menu, not even that it closed.
  void on_about_to_show(std::function<void()> callback) { on_about_to_show_ = std::move(callback); }

 private:
  void call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) override;
  GVariant* property(const gchar* name) const override;

  GVariant* properties_of(gint32 id, const gchar* const* names) const;
  GVariant* layout_of(gint32 id, gint32 depth, const gchar* const* names) const;
  bool known(gint32 id) const { return id >= 0 && id <= static_cast<gint32>(entries_.size()); }
  bool handle_event(gint32 id, const gchar* event);
  // Reads the check items' states again and signals those that changed; whether any did.
  bool refresh_checks();

  std::vector<MenuEntry> entries_;
  std::function<void(std::string_view)> on_choose_;
  std::function<void(bool)> on_open_changed_;
  std::function<void()> on_about_to_show_;
  std::vector<bool> checked_;  // the check states last told to the host
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  std::vector<guint> pending_choices_;  // idle sources of clicks not yet delivered
};

}  // namespace norva::shell::gtk
