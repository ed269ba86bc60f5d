// Where other programs reach the running instance on the session bus: the application's object
// path (as GApplication's own, /dev/norva/Norva for dev.norva.Norva) with an interface of our
// own, <app id>.Remote, beside GApplication's org.gtk.Actions and org.freedesktop.Application.
//   Call(s action, s arguments_json) -> (s answer_json)   waits for the instance's answer
//   State (s, read-only property)                         the published state as JSON;
//                                                         PropertiesChanged on each change
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace norva::shell::gtk {

// "/dev/norva/Norva" for "dev.norva.Norva".
std::string object_path_for(std::string_view app_id);
std::string remote_interface_for(std::string_view app_id);

// The instance's side; unregisters when destroyed.
class RemoteExport {
 public:
  using OnCall = std::function<void(const RemoteCall&, Reply)>;
  // Registered before the application takes its bus name, so no caller finds the name
  // without the interface.
  RemoteExport(GDBusConnection* bus, std::string_view app_id, OnCall on_call);
  ~RemoteExport();
  RemoteExport(const RemoteExport&) = delete;
  RemoteExport& operator=(const RemoteExport&) = delete;

  std::optional<Error> error() const { return error_; }
  // A new state: PropertiesChanged goes out when it differs from the last one.
  void publish(const nlohmann::json& state);

 private:
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char*,
                          const char* property, GError** error, gpointer self);

  GDBusConnection* bus_;
  std::string path_;
  std::string interface_;
  OnCall on_call_;
  std::string state_ = "null";
  guint registration_ = 0;
  std::optional<Error> error_;
};

// Each of `actions` as a GAction of `app`, exported by GApplication on org.gtk.Actions
// (ActivateAction on org.freedesktop.Application); activating one calls `on_call` and
// prints a refusal on stderr, the only place a fire-and-forget action can report to.
void add_remote_actions(GApplication* app, const std::vector<RemoteActionSpec>& actions,
                        std::function<void(const RemoteCall&, Reply)> on_call);

}  // namespace norva::shell::gtk
