#include "shell/gtk/tray/host_menu_watch.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace norva::shell::gtk {

namespace {

// How often the screen is read while a menu may be open.
constexpr guint kLookEveryMs = 200;
// How long a menu may take to appear after the host asked for its entries.
constexpr gint64 kDueWithinUs = 1'000'000;
// How far from the point it was asked at a menu may open: it opens beside the icon the
// pointer is on, the width of a panel's icon away at most.
constexpr int kReach = 48;

Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

}  // namespace

HostMenuWatch::HostMenuWatch(std::function<void(bool open)> on_change)
    : on_change_(std::move(on_change)) {}

HostMenuWatch::~HostMenuWatch() {
  if (timer_) g_source_remove(timer_);
}

void HostMenuWatch::about_to_show() {
  Display* display = x_display();
  if (!display) return;
  Window root = 0, child = 0;
  int x = 0, y = 0, window_x = 0, window_y = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &window_x,
                     &window_y, &buttons)) {
    return;  // the pointer is on another screen: no menu of ours to cover there
  }
  at_ = {x, y};
  due_by_ = g_get_monotonic_time() + kDueWithinUs;
  seen_ = false;
  if (!timer_) timer_ = g_timeout_add(kLookEveryMs, look, this);
  if (!open_) {
    open_ = true;
    if (on_change_) on_change_(true);
  }
}

gboolean HostMenuWatch::look(gpointer self) {
  auto* watch = static_cast<HostMenuWatch*>(self);
  if (watch->menu_on_screen()) {
    watch->seen_ = true;
    return G_SOURCE_CONTINUE;
  }
  if (!watch->seen_ && g_get_monotonic_time() < watch->due_by_) return G_SOURCE_CONTINUE;
  watch->timer_ = 0;
  watch->close();
  return G_SOURCE_REMOVE;
}

void HostMenuWatch::close() {
  if (!open_) return;
  open_ = false;
  if (on_change_) on_change_(false);
}

bool HostMenuWatch::menu_on_screen() const {
  Display* display = x_display();
  if (!display) return false;
  GdkDisplay* gdk_display = gdk_display_get_default();
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return false;
  }
  bool found = false;
  // Top of the stack first: a menu is raised above everything else.
  gdk_x11_display_error_trap_push(gdk_display);
  for (unsigned int i = count; i-- > 0 && !found;) {
    // Our own windows (GDK knows them) are never the host's menu.
    if (gdk_x11_window_lookup_for_display(gdk_display, children[i])) continue;
    XWindowAttributes window{};
    // A window may go between the listing and this question: it is then no menu.
    if (!XGetWindowAttributes(display, children[i], &window)) continue;
    if (window.map_state != IsViewable || !window.override_redirect) continue;
    found = at_.x >= window.x - kReach && at_.x < window.x + window.width + kReach &&
            at_.y >= window.y - kReach && at_.y < window.y + window.height + kReach;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  if (children) XFree(children);
  return found;
}

}  // namespace norva::shell::gtk
