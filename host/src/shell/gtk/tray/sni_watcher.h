// Keeps a StatusNotifierItem registered with org.kde.StatusNotifierWatcher for as long as
// one is on the bus (re-registering when a watcher appears), and tells whether a host is
// there to draw it.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

namespace norva::shell::gtk {

class SniWatcher {
 public:
  // `on_hosted` runs on every settled change: true when the item is registered and the
  // watcher has a host; false when there is no watcher, registration failed or no host.
  SniWatcher(GDBusConnection* connection, std::string service,
             std::function<void(bool hosted)> on_hosted);
  ~SniWatcher();
  SniWatcher(const SniWatcher&) = delete;
  SniWatcher& operator=(const SniWatcher&) = delete;

  // Whether a watcher owns its name right now (asked synchronously, for start-up).
  static bool watcher_present(GDBusConnection* connection);

 private:
  void on_appeared();
  void on_vanished();
  void query_host();
  void settle(bool hosted);

  GDBusConnection* connection_;
  std::string service_;
  std::function<void(bool)> on_hosted_;
  GCancellable* cancellable_;
  guint watch_ = 0;
  guint host_signals_ = 0;
  std::optional<bool> hosted_;
};

}  // namespace norva::shell::gtk
