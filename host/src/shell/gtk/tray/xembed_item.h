// The X11 system tray (XEmbed) route, through GtkStatusIcon: used when no
// StatusNotifierItem host is on the session bus.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/gtk/tray/context_menu.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

class XembedItem {
 public:
  // `title` names the icon to the tray. `on_click` runs when a button is released over the
  // icon; `on_layout` when the icon is embedded, leaves the tray or changes size, so the owner
  // can redraw it for the new size and panel.
  XembedItem(std::string_view title, ContextMenu& menu,
             std::function<void(const TrayClick&)> on_click, std::function<void()> on_layout);
  ~XembedItem();
  XembedItem(const XembedItem&) = delete;
  XembedItem& operator=(const XembedItem&) = delete;

  // The icon is made at its first showing: GTK's tray icon, hidden before the tray has
  // embedded it, thaws its window once too often when the tray's configure reply arrives (a
  // Gdk-CRITICAL), and an item that starts on a StatusNotifierItem desktop never needs one.
  void set_visible(bool visible);
  bool embedded() const;
  // The side of the square the tray gives the icon, in GDK units (0 before embedding).
  int size() const;
  // The icon's area on screen read now, in GDK units; nullopt before the tray has laid it
  // out (it reads 1 x 1 right after embedding).
  std::optional<GdkRectangle> geometry() const;
  void set_image(const std::optional<Image>& image);
  void set_tooltip(std::string_view text);

 private:
  void create();
  void show_image();
  void show_tooltip();
  static gboolean on_release(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self);

  std::string title_;
  GtkStatusIcon* icon_ = nullptr;  // made when first shown
  ContextMenu& menu_;
  std::function<void(const TrayClick&)> on_click_;
  std::function<void()> on_layout_;
  // What the icon shows now: the state is set every second while a timer runs, and each
  // change of image makes the tray redraw.
  std::optional<Image> image_;
  std::string tooltip_;
};

}  // namespace norva::shell::gtk
