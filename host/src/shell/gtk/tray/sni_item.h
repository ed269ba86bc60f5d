// The item as an org.kde.StatusNotifierItem object on the session bus: the route KDE, Xfce
// and GNOME's AppIndicator extension host, and the only one that reports a primary click.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/tray/dbus_export.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

inline constexpr const char* kSniPath = "/StatusNotifierItem";

// The icon the host is told to draw.
struct SniLook {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> pixmaps;  // side, ARGB32
  std::string icon_name;        // a symbolic name the host may recolour, "" for none
  std::string icon_theme_path;  // where icon_name is found
  bool operator==(const SniLook&) const = default;
};

struct SniCallbacks {
  std::function<void(std::int32_t x, std::int32_t y)> activate;
  std::function<void(std::int32_t x, std::int32_t y)> secondary_activate;
  std::function<void(std::int32_t x, std::int32_t y)> context_menu;
};

class SniItem : private DbusObject {
 public:
  SniItem(std::string id, std::string menu_path, SniCallbacks callbacks);
  ~SniItem() override;
  SniItem(const SniItem&) = delete;
  SniItem& operator=(const SniItem&) = delete;

  // Exports the object and takes a unique bus name; the error when that fails.
  std::optional<Error> export_on(GDBusConnection* connection);
  const std::string& bus_name() const { return bus_name_; }

  // Changes the icon the host draws, signalling only what changed.
  void set_look(SniLook look);

  // The item's text: its title (Title), its label beside the icon (XAyatanaLabel) and its
  // tooltip, all the same; signalled only when it changes.
  void set_text(std::string text);

  // Whether the tooltip carries the text; off while something of ours opens at the item.
  void set_tooltip_shown(bool shown);

 private:
  void call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) override;
  GVariant* property(const gchar* name) const override;
  void emit(const char* signal, GVariant* parameters = nullptr);
  GVariant* pixmaps() const;

  std::string id_;
  std::string menu_path_;
  SniCallbacks callbacks_;
  SniLook look_;
  std::string text_;
  bool tooltip_shown_ = true;
  std::string bus_name_;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
};

}  // namespace norva::shell::gtk
