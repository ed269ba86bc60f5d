/*
 * Registers a DbusObject with a connection and forwards GDBus's C callbacks to its virtual
 * methods. export_object parses the XML and registers the object as user data; the two callbacks
 * cast that pointer back.
 */
#include "shell/gtk/tray/dbus_export.h"

namespace norva::shell::gtk {

namespace {

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer object) {
  static_cast<DbusObject*>(object)->call(method, parameters, invocation);
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* property, GError**, gpointer object) {
  return static_cast<const DbusObject*>(object)->property(property);
}

}  // namespace

std::variant<guint, Error> export_object(GDBusConnection* connection, const char* path,
                                         const char* introspection, DbusObject& object) {
  GErrorPtr failure;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, failure.out());
  if (!info) return take_error(failure);
  static const GDBusInterfaceVTable vtable{on_method, on_get_property, nullptr, {}};
  // `&object` is passed as a DbusObject*, the exact type the callbacks cast back to; a derived
  // pointer could differ under multiple inheritance.
  const guint registration = g_dbus_connection_register_object(
      connection, path, info->interfaces[0], &vtable, &object, nullptr, failure.out());
  // The registration keeps its own reference to the interface description. A zero id means it
  // failed.
  g_dbus_node_info_unref(info);
  if (!registration) return take_error(failure);
  return registration;
}

Error take_error(const GErrorPtr& error) { return Error{error ? error->message : "unknown error"}; }

}  // namespace norva::shell::gtk
