/*
 * The bus name drives this code: when the watcher's name gains an owner the item is registered, a
 * successful reply leads to a host query, and the answer ends in settle, which passes on changes
 * only. Losing the name, or a failed registration, settles on false directly. Host signals repeat
 * the query without registering again. Both asynchronous calls share one cancellable, which the
 * destructor cancels so that late replies leave the destroyed object alone.
 */
#include "shell/gtk/tray/sni_watcher.h"

#include <cstring>

#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// A watcher that does not answer within this time is treated as absent, so the X11 tray
// still gets an icon.
constexpr int kCallTimeoutMs = 3000;

// A cancelled call means the SniWatcher may already be gone, so reply callbacks test this before
// they touch `self`.
bool cancelled(const GError* error) {
  return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

SniWatcher::SniWatcher(GDBusConnection* connection, std::string service,
                       std::function<void(bool)> on_hosted)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      service_(std::move(service)),
      on_hosted_(std::move(on_hosted)),
      cancellable_(g_cancellable_new()) {
  // One of the two handlers also runs for the state found at the start, so a watcher already on
  // the bus needs no separate first registration.
  watch_ = g_bus_watch_name_on_connection(
      connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<SniWatcher*>(self)->on_appeared();
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<SniWatcher*>(self)->on_vanished();
      },
      this, nullptr);
  // Hosts come and go behind a watcher that stays (a panel restarting).
  host_signals_ = g_dbus_connection_signal_subscribe(
      connection_, nullptr, kWatcherName, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
          GVariant*, gpointer self) {
        // The signal only prompts a fresh query: with two hosts, one unregistering can still leave
        // the property true.
        if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0 ||
            std::strcmp(signal, "StatusNotifierHostUnregistered") == 0) {
          static_cast<SniWatcher*>(self)->query_host();
        }
      },
      this, nullptr);
}

SniWatcher::~SniWatcher() {
  // GIO still delivers the callbacks of pending calls after this, from the main loop, with a
  // cancelled error.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  g_bus_unwatch_name(watch_);
  g_dbus_connection_signal_unsubscribe(connection_, host_signals_);
  g_object_unref(connection_);
}

bool SniWatcher::watcher_present(GDBusConnection* connection) {
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
  // A failed or timed-out call counts as no watcher; the caller is blocked for up to 3000 ms.
  if (!reply) return false;
  gboolean present = FALSE;
  g_variant_get(reply, "(b)", &present);
  g_variant_unref(reply);
  return present;
}

void SniWatcher::on_appeared() {
  g_dbus_connection_call(
      connection_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      cancellable_,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GErrorPtr error;
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
        if (cancelled(error.get())) return;
        auto* watcher = static_cast<SniWatcher*>(self);
        // A timeout lands here too, not just a refusal by the watcher.
        if (!reply) {
          watcher->settle(false);
          return;
        }
        g_variant_unref(reply);
        watcher->query_host();
      },
      this);
}

void SniWatcher::on_vanished() { settle(false); }

void SniWatcher::query_host() {
  g_dbus_connection_call(
      connection_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GErrorPtr error;
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
        if (cancelled(error.get())) return;
        // A watcher that cannot say is taken to have a host: they usually come together.
        bool hosted = true;
        if (reply) {
          GVariant* value = nullptr;
          g_variant_get(reply, "(v)", &value);
          // g_variant_get_boolean accepts nothing but a boolean, so a value of another type keeps
          // the default true.
          if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            hosted = g_variant_get_boolean(value);
          }
          g_variant_unref(value);
          g_variant_unref(reply);
        }
        static_cast<SniWatcher*>(self)->settle(hosted);
      },
      this);
}

void SniWatcher::settle(bool hosted) {
  // hosted_ starts empty, which equals neither value, so a first false is reported too: false,
  // false, true gives two callbacks.
  if (hosted_ == hosted) return;
  hosted_ = hosted;
  if (on_hosted_) on_hosted_(hosted);
}

}  // namespace norva::shell::gtk
