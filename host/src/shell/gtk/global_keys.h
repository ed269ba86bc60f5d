// Keys taken from the whole X11 desktop: grabbed on the root window, in every combination of
// the lock keys (Caps Lock, Num Lock, Scroll Lock) so a lit lamp does not stop them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace norva::shell::gtk {

class X11GlobalKeys {
 public:
  // nullptr when the default display is not X11, or is XWayland's in a Wayland session: no
  // grab there sees the whole desktop's keys.
  static std::unique_ptr<X11GlobalKeys> open();
  ~X11GlobalKeys();
  X11GlobalKeys(const X11GlobalKeys&) = delete;
  X11GlobalKeys& operator=(const X11GlobalKeys&) = delete;

  // Ungrabs what was grabbed, then grabs `keys`.
  std::vector<KeyGrab> set(const std::vector<GlobalKey>& keys,
                           std::function<void(const std::string&)> pressed);
  // A key press or release the root window saw (X keycode and state); true when it was one of
  // ours.
  bool handle_press(unsigned keycode, unsigned state);
  bool handle_release(unsigned keycode);

 private:
  struct Grabbed {
    std::string action;
    unsigned keycode;
    unsigned modifiers;
  };
  X11GlobalKeys() = default;
  KeyGrab grab(const GlobalKey& key);
  void ungrab(const Grabbed& grabbed);

  std::vector<Grabbed> grabbed_;
  std::vector<unsigned> lock_variants_;  // each combination of the lock modifiers
  std::function<void(const std::string&)> pressed_;
  bool filtering_ = false;
  // The key of ours held down: the presses its auto-repeat sends are not new presses (GDK asks
  // the server for repeats without releases between them).
  unsigned held_ = 0;
};

}  // namespace norva::shell::gtk
