/*
 * Talks to a running instance over the session bus, and can start one. Each public method first
 * calls connect, which fetches the bus once and keeps it in bus_; the private helpers rely on that
 * having succeeded. Single questions are blocking calls with a time limit, while launch and follow
 * run a main loop of their own until a name watch, a signal or a timeout ends it. Answers travel
 * as JSON text and are parsed without exceptions, so bad text becomes an Error.
 */
#include "shell/gtk/remote_client.h"

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/remote_bus.h"

namespace norva::shell::gtk {
namespace {

constexpr int kQuickCallMs = 5000;

// Appends GLib's message when there is one: "no session bus: <message>". Without one, `what`
// stands alone, as when the link to the executable cannot be read.
Error error_of(const GErrorPtr& failure, std::string_view what) {
  return Error{std::string(what) +
               (failure ? std::string(": ") + failure->message : std::string())};
}

class BusClient final : public RemoteClient {
 public:
  explicit BusClient(std::string_view app_id)
      : name_(app_id), path_(object_path_for(app_id)), interface_(remote_interface_for(app_id)) {}
  ~BusClient() override = default;

  std::variant<bool, Error> running() override {
    if (auto failed = connect()) return *failed;
    return has_owner();
  }

  std::optional<Error> launch(const std::vector<std::string>& arguments,
                              std::chrono::milliseconds wait) override {
    // Waiting for the name needs the bus, so a missing bus is reported before anything is started.
    if (auto failed = connect()) return failed;
    GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
    std::vector<char*> argv;
    argv.push_back(self.get());
    // g_spawn_async takes char** but does not write to the strings, so the const_cast is harmless.
    // `arguments` and `self` own the text and must outlive the call.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    GErrorPtr failure;
    // Reaped by GLib's intermediate child: the program outlives this command. Its output goes
    // nowhere, so a caller reading ours (a script's $(...)) is not kept waiting by it.
    if (!self ||
        !g_spawn_async(nullptr, argv.data(), nullptr,
                       GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, failure.out())) {
      return error_of(failure, "Norva cannot be started");
    }
    // The child owning its bus name is the sign that it is up. If the name already has an owner,
    // the watch reports it at once and the wait ends early.
    if (!wait_for_owner(wait)) return Error{"Norva did not start in time"};
    return std::nullopt;
  }

  std::variant<nlohmann::json, Error> call(const RemoteCall& request,
                                           std::chrono::milliseconds wait) override {
    if (auto failed = connect()) return *failed;
    const std::string arguments = request.args.dump();
    GErrorPtr failure;
    // NO_AUTO_START keeps a question from starting the program through D-Bus activation: with no
    // owner, the call fails. The expected type "(s)" makes any other reply an error too, so
    // unpacking below needs no check.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_.get(), name_.c_str(), path_.c_str(), interface_.c_str(), "Call",
        g_variant_new("(ss)", request.action.c_str(), arguments.c_str()), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(wait.count()), nullptr, failure.out());
    if (!reply) return error_of(failure, "Norva did not answer");
    const char* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    // `text` points into `reply`, so it is parsed before the reply is released.
    auto answer = nlohmann::json::parse(text, nullptr, false);
    g_variant_unref(reply);
    if (answer.is_discarded()) return Error{"Norva's answer cannot be read"};
    return answer;
  }

  std::variant<nlohmann::json, Error> state() override {
    if (auto failed = connect()) return *failed;
    GErrorPtr failure;
    // Reads State through the standard Properties interface, whose Get wraps the value in a
    // variant; the (v) reply therefore unpacks to a value with its own reference, released
    // separately below.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_.get(), name_.c_str(), path_.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", interface_.c_str(), "State"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kQuickCallMs, nullptr, failure.out());
    if (!reply) return error_of(failure, "Norva's state cannot be read");
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // "(v)" says nothing of the type inside, and g_variant_get_string accepts only strings, hence
    // the test.
    nlohmann::json state = nlohmann::json::parse(g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                                                     ? g_variant_get_string(value, nullptr)
                                                     : "",
                                                 nullptr, false);
    g_variant_unref(value);
    g_variant_unref(reply);
    if (state.is_discarded()) return Error{"Norva's state cannot be read"};
    return state;
  }

  // Blocks until `changed` returns false. It is told nullopt when no instance owns the name, and a
  // state otherwise.
  std::optional<Error> follow(
      std::function<bool(const std::optional<nlohmann::json>&)> changed) override {
    if (auto failed = connect()) return failed;
    // Shared by the three bus callbacks through a raw pointer. It lives on this stack frame, which
    // is why both subscriptions are undone before returning.
    struct Following {
      BusClient* client;
      std::function<bool(const std::optional<nlohmann::json>&)> changed;
      GMainLoop* loop;
      std::optional<std::string> last;  // the last line's state; nullopt: none yet
      bool present = false;
      void tell(const std::optional<nlohmann::json>& state) {
        // A JSON string "none" dumps with its quotes, so the bare word cannot collide with a real
        // state.
        const std::string text = state ? state->dump() : "none";
        // The same state can arrive twice at a start, once by signal and once by read; it is
        // passed on once.
        if (last == text) return;
        last = text;
        if (!changed(state)) g_main_loop_quit(loop);
      }
      // A failed read is skipped without a word; a later signal or owner change brings the next
      // state.
      void read() {
        auto state = client->state();
        if (auto* value = std::get_if<nlohmann::json>(&state)) tell(*value);
      }
    };
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Following following{this, std::move(changed), loop};
    // Subscribed before the name watch, so a change published while the first state is being read
    // still arrives. The interface name as the match on the first argument filters out property
    // changes of other interfaces.
    const guint properties = g_dbus_connection_signal_subscribe(
        bus_.get(), name_.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
        path_.c_str(), interface_.c_str(), G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, const char*, const char*,
            GVariant* parameters, gpointer data) {
          auto* f = static_cast<Following*>(data);
          // Child 1 of (sa{sv}as) is the dictionary of changed values. `text` points into it, so
          // it is released only after parsing.
          GVariant* changed_values = g_variant_get_child_value(parameters, 1);
          const char* text = nullptr;
          if (g_variant_lookup(changed_values, "State", "&s", &text)) {
            auto state = nlohmann::json::parse(text, nullptr, false);
            if (!state.is_discarded()) f->tell(state);
          }
          g_variant_unref(changed_values);
        },
        &following, nullptr);
    // Owner changes: the instance starting (read its state) and ending (no instance).
    const guint owner = g_bus_watch_name_on_connection(
        bus_.get(), name_.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, gpointer data) {
          static_cast<Following*>(data)->read();
        },
        +[](GDBusConnection*, const char*, gpointer data) {
          static_cast<Following*>(data)->tell(std::nullopt);
        },
        &following, nullptr);
    g_main_loop_run(loop);
    g_bus_unwatch_name(owner);
    g_dbus_connection_signal_unsubscribe(bus_.get(), properties);
    g_main_loop_unref(loop);
    return std::nullopt;
  }

 private:
  std::optional<Error> connect() {
    // A failed attempt leaves bus_ empty, so the next call tries again.
    if (bus_) return std::nullopt;
    GErrorPtr failure;
    bus_ = ObjectRef<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, failure.out()));
    if (!bus_) return error_of(failure, "no session bus");
    return std::nullopt;
  }

  bool has_owner() {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name_.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, kQuickCallMs, nullptr, nullptr);
    // A bus that does not answer counts as no instance, not as an error.
    if (!reply) return false;
    // g_variant_get writes a gboolean, which is an int; a bool would be too small for it.
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
  }

  // Runs a loop until the name has an owner or the time is up, whichever comes first, and tells
  // which by the flags in `waiting`.
  bool wait_for_owner(std::chrono::milliseconds wait) {
    struct Waiting {
      GMainLoop* loop;
      bool appeared = false;
      bool timed_out = false;
    } waiting{g_main_loop_new(nullptr, FALSE)};
    const guint watch = g_bus_watch_name_on_connection(
        bus_.get(), name_.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, gpointer data) {
          auto* w = static_cast<Waiting*>(data);
          w->appeared = true;
          g_main_loop_quit(w->loop);
        },
        nullptr, &waiting, nullptr);
    const guint timeout = g_timeout_add(
        static_cast<guint>(wait.count()),
        +[](gpointer data) -> gboolean {
          auto* w = static_cast<Waiting*>(data);
          w->timed_out = true;
          g_main_loop_quit(w->loop);
          return G_SOURCE_REMOVE;
        },
        &waiting);
    g_main_loop_run(waiting.loop);
    // A timeout that fired has already removed itself, and removing it again would make GLib
    // complain. One still pending must go, because it points at `waiting` on this stack.
    if (!waiting.timed_out) g_source_remove(timeout);
    g_bus_unwatch_name(watch);
    g_main_loop_unref(waiting.loop);
    return waiting.appeared;
  }

  std::string name_;
  std::string path_;
  std::string interface_;
  ObjectRef<GDBusConnection> bus_;
};

}  // namespace

std::unique_ptr<RemoteClient> remote_client(std::string_view app_id) {
  return std::make_unique<BusClient>(app_id);
}

}  // namespace norva::shell::gtk
