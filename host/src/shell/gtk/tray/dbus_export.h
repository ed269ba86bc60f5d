// Exporting one of our objects on a D-Bus connection: the item and its menu each serve one
// interface, described by introspection XML, and answer through DbusObject.
#pragma once

#include <gio/gio.h>

#include <variant>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

// What GDBus calls on an exported object.
class DbusObject {
 public:
  virtual ~DbusObject() = default;

  // Answers `invocation` (a method of the object's interface, with its arguments).
  virtual void call(const gchar* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation) = 0;
  // A property's value, or nullptr for one the interface does not have.
  virtual GVariant* property(const gchar* name) const = 0;
};

// Registers `object` at `path` with the first interface in `introspection`. The id is for
// g_dbus_connection_unregister_object, which the caller must do before `object` goes.
std::variant<guint, Error> export_object(GDBusConnection* connection, const char* path,
                                         const char* introspection, DbusObject& object);

// The error's message; frees the error.
Error take_error(const GErrorPtr& error);

}  // namespace norva::shell::gtk
