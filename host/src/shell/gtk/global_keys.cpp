#include "shell/gtk/global_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace norva::shell::gtk {
namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The real modifiers a lock key sets on this keyboard (Num Lock is Mod2 on most, not all).
unsigned modifier_of(Display* display, KeySym lock) { return XkbKeysymToModifiers(display, lock); }

GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer self);

}  // namespace

std::unique_ptr<X11GlobalKeys> X11GlobalKeys::open() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  // Under a Wayland session the X11 display is XWayland's, whose grabs see keys only while an
  // X11 window has the focus: no key for the whole desktop, so none is offered.
  if (g_getenv("WAYLAND_DISPLAY") || g_strcmp0(g_getenv("XDG_SESSION_TYPE"), "wayland") == 0) {
    return nullptr;
  }
  std::unique_ptr<X11GlobalKeys> keys(new X11GlobalKeys());
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const unsigned locks[] = {LockMask, modifier_of(x, XK_Num_Lock), modifier_of(x, XK_Scroll_Lock)};
  keys->lock_variants_.push_back(0);
  for (unsigned lock : locks) {
    if (lock == 0) continue;
    const auto before = keys->lock_variants_;
    for (unsigned variant : before) {
      if (std::find(before.begin(), before.end(), variant | lock) == before.end()) {
        keys->lock_variants_.push_back(variant | lock);
      }
    }
  }
  return keys;
}

X11GlobalKeys::~X11GlobalKeys() {
  if (!gdk_display_get_default()) return;
  for (const auto& grabbed : grabbed_) ungrab(grabbed);
  if (filtering_) gdk_window_remove_filter(nullptr, on_event, this);
}

std::vector<KeyGrab> X11GlobalKeys::set(const std::vector<GlobalKey>& keys,
                                        std::function<void(const std::string&)> pressed) {
  for (const auto& grabbed : std::exchange(grabbed_, {})) ungrab(grabbed);
  pressed_ = std::move(pressed);
  held_ = 0;
  if (!filtering_ && !keys.empty()) {
    // Key events of the grabs come on the root window (on_event passes over the rest).
    gdk_window_add_filter(nullptr, on_event, this);
    filtering_ = true;
  }
  std::vector<KeyGrab> grabs;
  for (const auto& key : keys) grabs.push_back(grab(key));
  return grabs;
}

KeyGrab X11GlobalKeys::grab(const GlobalKey& key) {
  guint keyval = 0;
  GdkModifierType virtual_mods{};
  gtk_accelerator_parse(key.accelerator.c_str(), &keyval, &virtual_mods);
  Display* x = x_display();
  const KeyCode keycode = keyval ? XKeysymToKeycode(x, keyval) : 0;
  if (keycode == 0) return KeyGrab::Unknown;
  // Super, Hyper and Meta are GDK's names; the keymap says which real modifier each is.
  GdkModifierType mods = virtual_mods;
  gdk_keymap_map_virtual_modifiers(gdk_keymap_get_for_display(gdk_display_get_default()), &mods);
  const unsigned real =
      mods & (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask);
  if (real == 0) return KeyGrab::Unknown;
  const Grabbed grabbed{key.action, keycode, real};
  GdkDisplay* display = gdk_display_get_default();
  const ::Window root = GDK_WINDOW_XID(gdk_get_default_root_window());
  // Another client's grab of the same key answers BadAccess, asynchronously: the trap syncs.
  gdk_x11_display_error_trap_push(display);
  for (unsigned variant : lock_variants_) {
    XGrabKey(x, keycode, real | variant, root, False, GrabModeAsync, GrabModeAsync);
  }
  if (gdk_x11_display_error_trap_pop(display) == BadAccess) {
    // Some variants may have been ours: give them back, so nothing half-works.
    ungrab(grabbed);
    return KeyGrab::Taken;
  }
  grabbed_.push_back(grabbed);
  return KeyGrab::Grabbed;
}

void X11GlobalKeys::ungrab(const Grabbed& grabbed) {
  GdkDisplay* display = gdk_display_get_default();
  const ::Window root = GDK_WINDOW_XID(gdk_get_default_root_window());
  gdk_x11_display_error_trap_push(display);
  for (unsigned variant : lock_variants_) {
    XUngrabKey(x_display(), grabbed.keycode, grabbed.modifiers | variant, root);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

bool X11GlobalKeys::handle_press(unsigned keycode, unsigned state) {
  unsigned locks = 0;
  for (unsigned variant : lock_variants_) locks |= variant;
  const unsigned held =
      state & ~locks &
      (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask);
  for (const auto& grabbed : grabbed_) {
    if (grabbed.keycode != keycode || grabbed.modifiers != held) continue;
    if (std::exchange(held_, keycode) == keycode) return true;
    // The callback may set new keys, which replaces grabbed_: copy the action first.
    const std::string action = grabbed.action;
    if (pressed_) pressed_(action);
    return true;
  }
  return false;
}

bool X11GlobalKeys::handle_release(unsigned keycode) {
  if (held_ != keycode) return false;
  held_ = 0;
  return true;
}

namespace {

GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer self) {
  const auto* event = static_cast<XEvent*>(native);
  auto* keys = static_cast<X11GlobalKeys*>(self);
  if (event->xany.window != GDK_WINDOW_XID(gdk_get_default_root_window())) {
    return GDK_FILTER_CONTINUE;
  }
  bool ours = false;
  if (event->type == KeyPress) ours = keys->handle_press(event->xkey.keycode, event->xkey.state);
  if (event->type == KeyRelease) ours = keys->handle_release(event->xkey.keycode);
  return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace
}  // namespace norva::shell::gtk
