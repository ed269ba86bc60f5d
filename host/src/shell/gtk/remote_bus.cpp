/*
 * Serves a JSON command call and a readable State property on the session bus, and offers commands
 * as GActions too. An incoming Call reaches on_method, which checks the arguments and passes the
 * action to on_call_ with a Reply that may be kept and answered later. publish stores the newest
 * state as text and announces it; on_get answers from the same text, so readers and listeners
 * agree. Actions build the same RemoteCall but have no caller waiting, so their refusals are
 * printed instead.
 */
#include "shell/gtk/remote_bus.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {
namespace {

// GDBus checks a call's argument types against this XML before on_method runs, which is why
// on_method can unpack two strings without testing for them. Change both together.
std::string introspection(const std::string& interface) {
  return "<node><interface name='" + interface +
         "'>"
         "<method name='Call'><arg type='s' name='action' direction='in'/>"
         "<arg type='s' name='arguments' direction='in'/>"
         "<arg type='s' name='answer' direction='out'/></method>"
         "<property name='State' type='s' access='read'/>"
         "</interface></node>";
}

// Compact, on one line. Invalid UTF-8 turns into the replacement character: the default handler
// would throw, and a D-Bus string must be valid UTF-8.
std::string to_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Answers the invocation once; a reply dropped unanswered answers an error.
class PendingInvocation {
 public:
  explicit PendingInvocation(GDBusMethodInvocation* invocation) : invocation_(invocation) {
    // Our own reference keeps the pointer valid until send releases it, however late the answer
    // comes.
    g_object_ref(invocation_);
  }
  ~PendingInvocation() {
    if (invocation_) send(CommandError{"the request ended without an answer"});
  }
  PendingInvocation(const PendingInvocation&) = delete;
  PendingInvocation& operator=(const PendingInvocation&) = delete;

  void send(Answer answer) {
    // Emptying the field first turns a second send, and the destructor after a send, into a no-op.
    GDBusMethodInvocation* invocation = std::exchange(invocation_, nullptr);
    if (!invocation) return;
    if (auto* error = std::get_if<CommandError>(&answer)) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 error->message.c_str());
    } else {
      const std::string text = to_text(std::get<nlohmann::json>(answer));
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", text.c_str()));
    }
    // return_* took the caller's reference; this one is ours.
    g_object_unref(invocation);
  }

 private:
  GDBusMethodInvocation* invocation_;
};

// The bus hands method calls to the thread that registered the object: the main thread.
Reply reply_to(GDBusMethodInvocation* invocation) {
  // A std::function must be copyable and PendingInvocation is not, so all copies share one. When
  // the last copy goes unanswered, the destructor sends the error.
  auto pending = std::make_shared<PendingInvocation>(invocation);
  return [pending](Answer answer) { pending->send(std::move(answer)); };
}

}  // namespace

std::string object_path_for(std::string_view app_id) {
  std::string path(1, '/');
  path += app_id;
  // Parts of an object path allow neither dots nor hyphens: "org.my-app.Main" becomes
  // "/org/my_app/Main".
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

std::string remote_interface_for(std::string_view app_id) {
  return std::string(app_id) + ".Remote";
}

RemoteExport::RemoteExport(GDBusConnection* bus, std::string_view app_id, OnCall on_call)
    : bus_(bus),
      path_(object_path_for(app_id)),
      interface_(remote_interface_for(app_id)),
      on_call_(std::move(on_call)) {
  g_object_ref(bus_);
  GErrorPtr failure;
  GDBusNodeInfo* node =
      g_dbus_node_info_new_for_xml(introspection(interface_).c_str(), failure.out());
  if (node) {
    static const GDBusInterfaceVTable vtable{
        &RemoteExport::on_method, &RemoteExport::on_get, nullptr, {}};
    registration_ = g_dbus_connection_register_object(bus_, path_.c_str(), node->interfaces[0],
                                                      &vtable, this, nullptr, failure.out());
    // The registration holds its own reference to the interface description, so the parsed node
    // can go.
    g_dbus_node_info_unref(node);
  }
  // Zero covers both failures, unreadable XML and a refused registration. The object still exists
  // then, but publish does nothing.
  if (!registration_) {
    error_ = Error{failure ? failure->message : "cannot export the remote interface"};
  }
}

RemoteExport::~RemoteExport() {
  // The callbacks get this object as their user data, so they must stop before its fields go.
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  g_object_unref(bus_);
}

void RemoteExport::publish(const nlohmann::json& state) {
  std::string text = to_text(state);
  // state_ starts as the text "null", so publishing a JSON null first sends nothing. Without a
  // registration the state is not stored either.
  if (text == state_ || !registration_) return;
  state_ = std::move(text);
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "State", g_variant_new_string(state_.c_str()));
  // The nullptr after the builder makes an empty list of invalidated properties: the new value
  // travels in the signal itself, so a listener needs no Get.
  g_dbus_connection_emit_signal(
      bus_, nullptr, path_.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
      g_variant_new("(sa{sv}as)", interface_.c_str(), &changed, nullptr), nullptr);
}

void RemoteExport::on_method(GDBusConnection*, const char*, const char*, const char*,
                             const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self) {
  auto* remote = static_cast<RemoteExport*>(self);
  if (g_strcmp0(method, "Call") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    return;
  }
  const char* action = nullptr;
  const char* arguments = nullptr;
  g_variant_get(parameters, "(&s&s)", &action, &arguments);
  RemoteCall call{.action = action};
  if (*arguments) {
    // Parses without exceptions; a syntax error gives a discarded value. Valid JSON that is no
    // object, such as [1] or 5, is refused as well.
    call.args = nlohmann::json::parse(arguments, nullptr, false);
    if (call.args.is_discarded() || !call.args.is_object()) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.InvalidArgs", "arguments: not a JSON object");
      return;
    }
  }
  remote->on_call_(call, reply_to(invocation));
}

GVariant* RemoteExport::on_get(GDBusConnection*, const char*, const char*, const char*,
                               const char* property, GError** error, gpointer self) {
  auto* remote = static_cast<RemoteExport*>(self);
  // Before the first publish this is the text "null", which still parses as JSON.
  if (g_strcmp0(property, "State") == 0) return g_variant_new_string(remote->state_.c_str());
  // GDBus expects `error` to be set whenever the getter returns nullptr, and passes it to the
  // caller.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

void add_remote_actions(GApplication* app, const std::vector<RemoteActionSpec>& actions,
                        std::function<void(const RemoteCall&, Reply)> on_call) {
  struct Handler {
    std::string name;
    std::function<void(const RemoteCall&, Reply)> on_call;
  };
  for (const auto& declared : actions) {
    const std::string name(declared.name);
    GSimpleAction* action =
        g_simple_action_new(name.c_str(), declared.takes_text ? G_VARIANT_TYPE_STRING : nullptr);
    // The closure owns the Handler and deletes it when the signal connection goes, so each action
    // carries its own name and its own copy of `on_call`.
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
          auto* handler = static_cast<Handler*>(data);
          RemoteCall call{.action = handler->name};
          // Present just for actions declared with takes_text: activating one with "work" gives
          // the arguments {"name":"work"}.
          if (parameter) call.args["name"] = g_variant_get_string(parameter, nullptr);
          // Copies the name, since the answer may come after the Handler is deleted.
          handler->on_call(call, [action = handler->name](Answer answer) {
            std::string said;
            if (auto* error = std::get_if<CommandError>(&answer)) said = error->message;
            const auto& value = std::get_if<nlohmann::json>(&answer);
            // A command can also refuse within a normal answer: {"outcome":"busy","message":"try
            // later"} prints "try later", while an outcome of "ok" prints nothing.
            if (value && value->is_object() && value->value("outcome", "") != "ok") {
              said = value->value("message", "");
            }
            if (!said.empty()) {
              std::fprintf(stderr, "Action %s: %s\n", action.c_str(), said.c_str());
            }
          });
        }),
        new Handler{name, on_call},
        +[](gpointer data, GClosure*) { delete static_cast<Handler*>(data); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    // The action map took its own reference.
    g_object_unref(action);
  }
}

}  // namespace norva::shell::gtk
