/*
 * Tells the host when the user is away: how long input has been idle, when the system sleeps or
 * resumes, and when the screen locks or unlocks. The constructor settles which idle readers to try
 * and opens the session bus at once, while the system bus and logind come later through event loop
 * callbacks. Sleep and lock signals all go through changed(), which queues them, asks for the idle
 * time and hands them to deliver() in order of arrival. A sleep delay lock is held while awake,
 * given up once a coming sleep has been delivered and taken again after the resume. Bus callbacks
 * get raw pointers into the source, so the destructor cancels, unsubscribes and unwatches before
 * the members go.
 */
#include "shell/gtk/away_source.h"

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {
namespace {

constexpr const char* logind_name = "org.freedesktop.login1";
constexpr const char* logind_path = "/org/freedesktop/login1";
constexpr const char* logind_manager = "org.freedesktop.login1.Manager";
constexpr const char* logind_session = "org.freedesktop.login1.Session";
// Bounds how long a silent service can hold up an idle answer, and with it the queued changes that
// wait for that answer.
constexpr int call_timeout_ms = 5'000;

// An idle-time service on the session bus, for Wayland sessions: there the X extension
// (through XWayland) sees only the input of X clients.
struct IdleService {
  const char* name;
  const char* path;
  const char* interface;
  const char* method;
};
constexpr IdleService mutter_idle{"org.gnome.Mutter.IdleMonitor",
                                  "/org/gnome/Mutter/IdleMonitor/Core",
                                  "org.gnome.Mutter.IdleMonitor", "GetIdletime"};
constexpr IdleService screensaver_idle{"org.freedesktop.ScreenSaver",
                                       "/org/freedesktop/ScreenSaver",
                                       "org.freedesktop.ScreenSaver", "GetSessionIdleTime"};

// The service is not there (rather than failing this once).
bool service_missing(const GError* error) {
  // A timeout or any other error is not in this list, so the reader that met it is kept and asked
  // again next time.
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE);
}

// Registers its own address, and those of its screensavers_ elements, as callback data: an
// instance must stay where it was built.
class GtkAwaySource final : public AwaySource {
 public:
  // When this returns, the session bus has been tried but logind has not been heard from:
  // sleep_signals() stays false until the event loop has run the system bus callbacks.
  GtkAwaySource(AwayEvents events, std::string_view product_name)
      : events_(std::move(events)),
        product_name_(product_name),
        cancellable_(ObjectRef<GCancellable>::adopt(g_cancellable_new())) {
    choose_idle_readers();
    watch_session_bus();
    g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), on_system_bus, this);
  }

  ~GtkAwaySource() override {
    // Calls still in flight finish later with G_IO_ERROR_CANCELLED, after this object is gone.
    // Their callbacks test for that error before they use the source.
    g_cancellable_cancel(cancellable_.get());
    // A period of zero removes the timer, so on_tick cannot run on a destroyed source.
    set_tick_period(std::chrono::milliseconds{0});
    if (logind_watch_) g_bus_unwatch_name(logind_watch_);
    unsubscribe(system_.get(), system_signals_);
    unsubscribe(system_.get(), session_signals_);
    unsubscribe(session_bus_.get(), screensaver_signals_);
    // A watch of 0 means there was no session bus to watch the name on.
    for (const ScreenSaver& saver : screensavers_) {
      if (saver.watch) g_bus_unwatch_name(saver.watch);
    }
    release_inhibitor();
    if (xss_info_) XFree(xss_info_);
  }

  Instant now() const override {
    // GLib's monotonic clock is CLOCK_MONOTONIC, which stands still while the system sleeps.
    timespec boot{};
    // This clock goes on counting during sleep, so its lead over the monotonic one grows by the
    // time slept: after an hour's suspend, boot_ms has gained 3,600,000 on monotonic_ms.
    clock_gettime(CLOCK_BOOTTIME, &boot);
    // All three values are cut down to whole milliseconds: a boot time of 12 s and 345,678,901 ns
    // gives 12 * 1000 + 345 = 12,345. The seconds are widened to 64 bits before they are
    // multiplied.
    return {.wall_ms = g_get_real_time() / 1000,
            .monotonic_ms = g_get_monotonic_time() / 1000,
            .boot_ms = std::int64_t{boot.tv_sec} * 1000 + boot.tv_nsec / 1'000'000};
  }

  // The answer may run before this returns (X server, or no reader left) or later from the event
  // loop (D-Bus). If the source is destroyed first, a pending D-Bus answer is dropped without
  // being called.
  void query_idle(std::function<void(IdleTime, Instant)> answer) override {
    ask_idle(std::move(answer));
  }

  // Follows logind as it comes and goes on the bus, so the answer can change during a run.
  bool sleep_signals() const override { return logind_present_; }

  void set_tick_period(std::chrono::milliseconds period) override {
    // The old timer goes first, so at most one runs. The id is zeroed because GLib must not be
    // asked to remove the same source twice.
    if (tick_source_) g_source_remove(std::exchange(tick_source_, 0));
    if (period.count() <= 0) return;
    tick_source_ = g_timeout_add(static_cast<guint>(period.count()), on_tick, this);
  }

 private:
  // --- idle time ---------------------------------------------------------------------------

  enum class IdleReader { XScreenSaver, Mutter, ScreenSaver };

  // Fills readers_ in order of preference. A Wayland session gets Mutter, then ScreenSaver;
  // otherwise the X reader goes in front of them if its extension answers. An unset
  // XDG_SESSION_TYPE counts as not Wayland.
  void choose_idle_readers() {
    const char* type = g_getenv("XDG_SESSION_TYPE");
    const bool wayland = type && std::string_view(type) == "wayland";
    if (!wayland) {
      GdkDisplay* display = gdk_display_get_default();
      int event_base = 0, error_base = 0;
      if (display && GDK_IS_X11_DISPLAY(display)) {
        // The connection belongs to GDK: it is borrowed here and not closed by the destructor.
        xdisplay_ = gdk_x11_display_get_xdisplay(display);
        if (XScreenSaverQueryExtension(xdisplay_, &event_base, &error_base)) {
          xss_info_ = XScreenSaverAllocInfo();
        }
      }
      if (xss_info_) {
        readers_.push_back(IdleReader::XScreenSaver);
      } else {
        report_once("xss", "the X server has no screen-saver extension");
      }
    }
    readers_.push_back(IdleReader::Mutter);
    readers_.push_back(IdleReader::ScreenSaver);
  }

  // Asks the readers in order, dropping those the session turns out not to have.
  void ask_idle(std::function<void(IdleTime, Instant)> answer) {
    // With no reader left the idle time is unknown, but the caller still gets an answer, so queued
    // changes are not held back.
    if (readers_.empty()) return answer(std::nullopt, now());
    switch (readers_.front()) {
      case IdleReader::XScreenSaver: {
        // A round trip to the X server; GDK's connection is this thread's.
        const ::Window root = DefaultRootWindow(xdisplay_);
        // A failed query leaves this one answer empty and keeps the reader. While the X reader is
        // at the front, the D-Bus services are not asked.
        if (!XScreenSaverQueryInfo(xdisplay_, root, xss_info_)) return answer(std::nullopt, now());
        return answer(static_cast<std::uint64_t>(xss_info_->idle), now());
      }
      case IdleReader::Mutter:
        return ask_service(mutter_idle, std::move(answer));
      case IdleReader::ScreenSaver:
        return ask_service(screensaver_idle, std::move(answer));
    }
  }

  struct IdleCall {
    GtkAwaySource* source;
    std::function<void(IdleTime, Instant)> answer;
  };

  void ask_service(const IdleService& service, std::function<void(IdleTime, Instant)> answer) {
    // Both readers that lead here need the session bus, so without it neither can ever answer.
    // Clearing the list makes later queries answer at once.
    if (!session_bus_) {
      readers_.clear();
      return answer(std::nullopt, now());
    }
    // Without auto-start, a service that is not running yields an error instead of being launched
    // by the question. The IdleCall is owned by the callback, which frees it on each path.
    g_dbus_connection_call(session_bus_.get(), service.name, service.path, service.interface,
                           service.method, nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           call_timeout_ms, cancellable_.get(), on_idle_answer,
                           new IdleCall{this, std::move(answer)});
  }

  static void on_idle_answer(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<IdleCall> call(static_cast<IdleCall*>(data));
    GErrorPtr error;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
    // This test comes before any use of the source, which may already be destroyed. The caller's
    // answer is not run either, as it may point into the same object.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // source gone
    auto* self = call->source;
    if (error) {
      if (!service_missing(error.get())) return call->answer(std::nullopt, self->now());
      self->readers_.erase(self->readers_.begin());
      if (self->readers_.empty()) {
        self->report_once("idle",
                          "this session gives no idle time: only sleep and a locked "
                          "screen count as away");
      }
      // The same question goes to the next reader. The list is one shorter each time, so this
      // ends: with Mutter and ScreenSaver both missing, the second failure empties it and the
      // answer is nullopt.
      return self->ask_idle(std::move(call->answer));
    }
    // Stays empty, meaning unknown, if the reply is neither a 64-bit nor a 32-bit unsigned number.
    IdleTime idle;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(t)"))) {
      guint64 ms = 0;
      g_variant_get(reply, "(t)", &ms);
      idle = ms;
    } else if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(u)"))) {
      guint32 ms = 0;
      g_variant_get(reply, "(u)", &ms);
      idle = ms;
    }
    g_variant_unref(reply);
    call->answer(idle, self->now());
  }

  // --- sleep and lock signals --------------------------------------------------------------

  // A screen saver's service: its well-known name (also its interface), the paths it sends
  // ActiveChanged at, and the unique name that owns it now ("" while nobody does).
  struct ScreenSaver {
    const char* name;
    std::array<const char*, 2> paths;
    GtkAwaySource* source = nullptr;
    guint watch = 0;
    std::string owner;

    bool speaks_for(const char* sender, const char* path) const {
      // Signals carry the sender's unique name, such as ":1.42", so it is compared with the
      // owner's and not with the well-known name. With no owner known, nothing is accepted.
      if (owner.empty() || !sender || owner != sender || !path) return false;
      return std::any_of(paths.begin(), paths.end(),
                         [path](const char* p) { return p && std::string_view(p) == path; });
    }
  };

  // For both kinds, true means the start (going to sleep, locked) and false the end (resumed,
  // unlocked).
  enum class Change { Sleep, Lock };

  // Each change goes out with the idle time read at its moment, in the order they came.
  struct PendingChange {
    Change change;
    bool on;
    // Taken when the signal arrives, so a slow idle answer does not shift the time reported for
    // the change.
    Instant at;
    // Kept apart from idle, because an empty idle is a valid answer and must not look like one
    // still awaited.
    bool read = false;
    IdleTime idle;
  };

  // Repeats are not filtered: a lock told by logind and by the screen saver reaches the host once
  // for each signal.
  void changed(Change change, bool on) {
    pending_.push_back({change, on, now()});
    // The change must be queued and counted before the query, since the answer may come inside the
    // call. With an empty queue and a count of 0, the count becomes 1, first is 1 - 1 = 0, and
    // number 0 finds index 0.
    const std::uint64_t number = changes_seen_++;
    query_idle([this, number](IdleTime idle, Instant) {
      // Numbers run on for the whole session while the queue shrinks at the front. With 5 seen and
      // 2 pending, first is 3, so the answer to number 4 goes to index 1.
      const std::uint64_t first = changes_seen_ - pending_.size();
      if (number < first) return;
      auto& item = pending_[number - first];
      item.read = true;
      item.idle = idle;
      // An answer that overtakes an earlier one waits here: if number 4 is read before 3, nothing
      // goes out until 3 is read, and then both do.
      while (!pending_.empty() && pending_.front().read) {
        // Copied and removed before delivery, because the host's handler runs in between and the
        // queue may change under a reference.
        const PendingChange ready = pending_.front();
        pending_.pop_front();
        deliver(ready);
      }
    });
  }

  void deliver(const PendingChange& item) {
    // The delay lock is handled even when the host gave no sleep handler, otherwise logind would
    // wait for it until its own time limit.
    if (item.change == Change::Sleep) {
      if (events_.sleep) events_.sleep(item.on, item.at, item.idle);
      // The moment is noted: the system may go to sleep now. After a resume, ask again.
      if (item.on) {
        release_inhibitor();
      } else {
        take_inhibitor();
      }
    } else if (events_.lock) {
      events_.lock(item.on, item.at, item.idle);
    }
  }

  static void on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
    GErrorPtr error;
    GDBusConnection* bus = g_bus_get_finish(result, error.out());
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<GtkAwaySource*>(data);
    if (!bus) {
      self->report_once("system-bus", std::string("no system bus (") + error->message +
                                          "): sleep is told by the clocks alone");
      return;
    }
    self->system_ = ObjectRef<GDBusConnection>::adopt(bus);
    // Subscribed for the life of the source, not for one run of logind: a restarted logind is
    // heard through the same subscription.
    self->system_signals_.push_back(g_dbus_connection_signal_subscribe(
        bus, logind_name, logind_manager, "PrepareForSleep", logind_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_sleep, self, nullptr));
    // GDBus calls one of the two handlers soon after this, whether or not the name has an owner,
    // so a logind already running takes the same path as one that starts later.
    self->logind_watch_ =
        g_bus_watch_name_on_connection(bus, logind_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_logind_appeared, on_logind_vanished, self, nullptr);
  }

  // Also runs when logind comes back after a restart, which needs a new delay lock and a new
  // look-up of the session.
  static void on_logind_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto* self = static_cast<GtkAwaySource*>(data);
    self->logind_present_ = true;
    self->take_inhibitor();
    self->find_session();
  }

  static void on_logind_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<GtkAwaySource*>(data);
    // True if logind was absent from the start. When it had been present and went away, nothing is
    // reported.
    if (!self->logind_present_) {
      self->report_once("logind",
                        "logind is not on the system bus: sleep is told by the clocks "
                        "alone");
    }
    self->logind_present_ = false;
    self->release_inhibitor();
    // on_session subscribes afresh once logind is back and the session has been found again.
    self->unsubscribe(self->system_.get(), self->session_signals_);
  }

  static void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    // Must be a gboolean: g_variant_get writes an int-sized value for "b", more than a bool holds.
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    static_cast<GtkAwaySource*>(data)->changed(Change::Sleep, sleeping);
  }

  // A "delay" lock: logind waits for its release before suspending, so the moment before the
  // sleep is read while the computer is still awake.
  void take_inhibitor() {
    // Keeps to one lock: no request goes out without a bus, with a lock in hand or with a request
    // still unanswered.
    if (!system_ || inhibitor_fd_ >= 0 || inhibiting_) return;
    inhibiting_ = true;
    // The view need not end in a null character, which the "s" format requires.
    const std::string who(product_name_);
    g_dbus_connection_call_with_unix_fd_list(
        system_.get(), logind_name, logind_path, logind_manager, "Inhibit",
        g_variant_new("(ssss)", "sleep", who.c_str(), "Notes when a running timer is suspended",
                      "delay"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, cancellable_.get(),
        on_inhibitor, this);
  }

  static void on_inhibitor(GObject* bus, GAsyncResult* result, gpointer data) {
    GUnixFDList* fds = nullptr;
    GErrorPtr error;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(bus), &fds,
                                                                      result, error.out());
    auto owned_fds = ObjectRef<GUnixFDList>::adopt(fds);
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<GtkAwaySource*>(data);
    // Cleared on failure too, so that the next resume or return of logind can ask again.
    self->inhibiting_ = false;
    if (!reply) {
      self->report_once("inhibit", std::string("logind gives no sleep delay (") + error->message +
                                       "): the moment before a sleep may be read late");
      return;
    }
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    // The "h" in the reply is an index into the list of descriptors, not a descriptor. The list
    // hands out a duplicate and closes its own copy when owned_fds goes, which leaves
    // inhibitor_fd_ as the one copy that holds the lock.
    const int fd = owned_fds ? g_unix_fd_list_get(owned_fds.get(), index, nullptr) : -1;
    if (fd < 0) return;
    if (self->inhibitor_fd_ >= 0) close(self->inhibitor_fd_);
    self->inhibitor_fd_ = fd;
  }

  void release_inhibitor() {
    // Closing the descriptor is what releases the lock. Setting it to -1 makes a second call do
    // nothing and lets take_inhibitor() ask again.
    if (inhibitor_fd_ >= 0) close(std::exchange(inhibitor_fd_, -1));
  }

  // The session's own object carries its Lock and Unlock signals and its LockedHint.
  void find_session() {
    const char* id = g_getenv("XDG_SESSION_ID");
    g_dbus_connection_call(system_.get(), logind_name, logind_path, logind_manager, "GetSession",
                           g_variant_new("(s)", id && *id ? id : "auto"), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, cancellable_.get(), on_session,
                           this);
  }

  static void on_session(GObject* bus, GAsyncResult* result, gpointer data) {
    GErrorPtr error;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<GtkAwaySource*>(data);
    if (!reply) {
      self->report_once("session", std::string("logind does not know this session (") +
                                       error->message + "): its lock is not watched");
      return;
    }
    const gchar* path = nullptr;
    // The "&" borrows the path from the reply, so the reply is released only after the
    // subscriptions below have used it.
    g_variant_get(reply, "(&o)", &path);
    // Drops what an earlier answer set up, so a lock is not told twice by the same signal.
    self->unsubscribe(self->system_.get(), self->session_signals_);
    for (const char* member : {"Lock", "Unlock"}) {
      self->session_signals_.push_back(g_dbus_connection_signal_subscribe(
          self->system_.get(), logind_name, logind_session, member, path, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE, on_session_lock, self, nullptr));
    }
    // The interface name given as first argument limits this to changes of the session's own
    // properties.
    self->session_signals_.push_back(g_dbus_connection_signal_subscribe(
        self->system_.get(), logind_name, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        path, logind_session, G_DBUS_SIGNAL_FLAGS_NONE, on_session_properties, self, nullptr));
    g_variant_unref(reply);
  }

  static void on_session_lock(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* member, GVariant*, gpointer data) {
    // Only Lock and Unlock are subscribed with this handler, so any other name than "Lock" means
    // unlocked.
    static_cast<GtkAwaySource*>(data)->changed(Change::Lock, std::string_view(member) == "Lock");
  }

  static void on_session_properties(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar*, GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    gboolean locked = FALSE;
    // The value is copied into locked, so the dictionary can be released before it is used. A
    // change of other properties finds no LockedHint and is ignored.
    const bool has = g_variant_lookup(changed, "LockedHint", "b", &locked);
    g_variant_unref(changed);
    if (has) static_cast<GtkAwaySource*>(data)->changed(Change::Lock, locked);
  }

  // The screen saver's own word (KDE's and others' freedesktop service, GNOME's own). Any
  // program on the session bus may send a signal that names these interfaces: only the one
  // that owns the service's name, at the service's path, is taken at its word.
  void watch_session_bus() {
    GErrorPtr error;
    // Opened synchronously so that the first idle query, which may follow right after
    // construction, finds the bus in place.
    session_bus_ = ObjectRef<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable_.get(), error.out()));
    if (!session_bus_) {
      report_once("session-bus", std::string("no session bus (") + error->message +
                                     "): the screen saver is not watched");
      return;
    }
    for (ScreenSaver& saver : screensavers_) {
      // The callbacks get the element and not the source, so that they know which service spoke;
      // this is their way back.
      saver.source = this;
      saver.watch = g_bus_watch_name_on_connection(
          session_bus_.get(), saver.name, G_BUS_NAME_WATCHER_FLAGS_NONE, on_screensaver_owner,
          on_screensaver_gone, &saver, nullptr);
      for (const char* path : saver.paths) {
        if (!path) continue;
        // The bus delivers only the owner's signals at this path; GDBus matches the name's
        // owner as it changes. The owner is checked again on arrival, where GLib is older.
        screensaver_signals_.push_back(g_dbus_connection_signal_subscribe(
            session_bus_.get(), saver.name, saver.name, "ActiveChanged", path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_screensaver, &saver, nullptr));
      }
    }
  }

  static void on_screensaver_owner(GDBusConnection*, const gchar*, const gchar* owner,
                                   gpointer data) {
    static_cast<ScreenSaver*>(data)->owner = owner;
  }

  static void on_screensaver_gone(GDBusConnection*, const gchar*, gpointer data) {
    // From here speaks_for() refuses signals until the name has an owner again.
    static_cast<ScreenSaver*>(data)->owner.clear();
  }

  static void on_screensaver(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data) {
    const auto* saver = static_cast<ScreenSaver*>(data);
    if (!saver->speaks_for(sender, path)) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    saver->source->changed(Change::Lock, active);
  }

  // --- the rest ----------------------------------------------------------------------------

  static gboolean on_tick(gpointer data) {
    auto* self = static_cast<GtkAwaySource*>(data);
    if (self->events_.tick) self->events_.tick(self->now());
    // Keeps the timer repeating. A handler may still stop or replace it through set_tick_period(),
    // since GLib does not revive a removed source.
    return G_SOURCE_CONTINUE;
  }

  // Leaves the list empty, so it can be called again or the list refilled.
  static void unsubscribe(GDBusConnection* bus, std::vector<guint>& ids) {
    if (bus) {
      for (guint id : ids) g_dbus_connection_signal_unsubscribe(bus, id);
    }
    ids.clear();
  }

  void report_once(const std::string& key, const std::string& message) {
    // The key decides, not the text: a second message under the same key is dropped even if it
    // reads differently.
    if (!reported_.insert(key).second) return;
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(product_name_.size()), product_name_.data(),
                 message.c_str());
  }

  AwayEvents events_;
  // A view, not a copy: the text must outlive the source, which still reads it for messages and
  // for the delay lock.
  std::string_view product_name_;
  // Shared by the asynchronous calls, so one cancel in the destructor reaches them all.
  ObjectRef<GCancellable> cancellable_;
  ObjectRef<GDBusConnection> session_bus_;
  ObjectRef<GDBusConnection> system_;
  // The front one is asked. Missing services are removed for good, so one that starts later is not
  // tried again.
  std::vector<IdleReader> readers_;
  Display* xdisplay_ = nullptr;
  // One buffer reused for each X query; null when the X reader is not in use.
  XScreenSaverInfo* xss_info_ = nullptr;
  guint tick_source_ = 0;
  guint logind_watch_ = 0;
  bool logind_present_ = false;
  // -1 while no delay lock is held.
  int inhibitor_fd_ = -1;
  bool inhibiting_ = false;
  std::vector<guint> system_signals_;
  std::vector<guint> session_signals_;
  std::vector<guint> screensaver_signals_;
  // KDE's service is also reached at /ScreenSaver, where it sends its signals too.
  std::array<ScreenSaver, 2> screensavers_{
      ScreenSaver{"org.freedesktop.ScreenSaver", {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}},
      ScreenSaver{"org.gnome.ScreenSaver", {"/org/gnome/ScreenSaver", nullptr}}};
  std::deque<PendingChange> pending_;
  // Counts the changes ever queued and never goes down; less the queue's size, it is the number of
  // the front item.
  std::uint64_t changes_seen_ = 0;
  std::set<std::string> reported_;
};

}  // namespace

std::unique_ptr<AwaySource> create_away_source(AwayEvents events, std::string_view product_name) {
  return std::make_unique<GtkAwaySource>(std::move(events), product_name);
}

}  // namespace norva::shell::gtk
