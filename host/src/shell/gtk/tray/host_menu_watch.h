// Whether the menu a StatusNotifierItem host draws from the item's D-Bus menu is still open,
// for hosts that say when it is about to show but never that it closed (those built on
// libdbusmenu-gtk, such as xfce4-panel).
#pragma once

#include <gdk/gdk.h>

#include <functional>

namespace norva::shell::gtk {

// On X11 the host's menu is an override-redirect window of another program, mapped beside the
// point where it was asked for: the menu counts as open from about_to_show() until such a
// window has come and gone, or none has come within a second (the host only read the menu).
// The screen is read only while a menu may be open. Elsewhere the watch never reports one.
class HostMenuWatch {
 public:
  // `on_change` is told true when a menu opens and false when it is gone.
  explicit HostMenuWatch(std::function<void(bool open)> on_change);
  ~HostMenuWatch();
  HostMenuWatch(const HostMenuWatch&) = delete;
  HostMenuWatch& operator=(const HostMenuWatch&) = delete;

  // The host is about to show its menu, now, where the pointer is.
  void about_to_show();
  bool open() const { return open_; }

 private:
  // Whether a window of another program that may be the menu is on screen.
  bool menu_on_screen() const;
  static gboolean look(gpointer self);
  void close();

  std::function<void(bool)> on_change_;
  GdkPoint at_{};      // the pointer when the menu was asked for, in screen pixels
  gint64 due_by_ = 0;  // until when (monotonic, µs) the menu may still be on its way
  bool seen_ = false;  // its window has been on screen
  bool open_ = false;
  guint timer_ = 0;
};

}  // namespace norva::shell::gtk
