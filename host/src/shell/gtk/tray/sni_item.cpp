/*
 * Publishes the tray item as a D-Bus object and turns the host's calls into callbacks. The setters
 * store the new state first and signal afterwards, because most of the signals carry no value and
 * the host then reads it back through property(). Until export_on() has stored the connection, the
 * setters keep state without signalling. Incoming method calls arrive in call(), which picks the
 * matching callback. The destructor withdraws the object and gives up the bus name.
 */
#include "shell/gtk/tray/sni_item.h"

#include <unistd.h>

#include <cstring>
#include <variant>

namespace norva::shell::gtk {

namespace {

// Has to match the interface name in kIntrospection: the object is exported under that one, while
// emit() signals under this one.
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
// Start-up waits for the name at most this long (D-Bus's own default is 25 s); a bus that
// slow gets the X11 icon instead.
constexpr int kRequestNameTimeoutMs = 2000;

// The types here bind the code below: property() must return a value of the declared type for each
// property, and emit() must be given arguments of the declared signature. No method has an out
// argument, which is why call() can answer them all with an empty reply.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
    <signal name="NewIconThemePath">
      <arg name="icon_theme_path" type="s"/>
    </signal>
    <signal name="XAyatanaNewLabel">
      <arg name="label" type="s"/>
      <arg name="guide" type="s"/>
    </signal>
  </interface>
</node>)xml";

// An array without elements cannot show its type, so the element type is passed explicitly.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

SniItem::SniItem(std::string id, std::string menu_path, SniCallbacks callbacks)
    : id_(std::move(id)), menu_path_(std::move(menu_path)), callbacks_(std::move(callbacks)) {}

// Copes with an export that got only part of the way: with no connection there is nothing to undo,
// and with an empty bus_name_ the object is unregistered but no name is released. The release is
// sent without waiting for an answer, so destruction does not block on the bus.
SniItem::~SniItem() {
  if (!connection_) return;
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (!bus_name_.empty()) {
    // Releasing the name is how hosts and the watcher learn the item is gone.
    g_dbus_connection_call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ReleaseName",
                           g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           -1, nullptr, nullptr, nullptr);
  }
  g_object_unref(connection_);
}

// Registers the object before asking for the name, so a host that reacts to the name already finds
// the object there. If the name request fails, the registration and the connection reference stay
// in place until the destructor clears them. The request is synchronous and holds up the calling
// thread until the reply or the timeout.
std::optional<Error> SniItem::export_on(GDBusConnection* connection) {
  auto exported = export_object(connection, kSniPath, kIntrospection, *this);
  if (auto* failure = std::get_if<Error>(&exported)) return *failure;
  registration_ = std::get<guint>(exported);
  connection_ = G_DBUS_CONNECTION(g_object_ref(connection));

  // The conventional name: hosts recognise items by it.
  GErrorPtr failure;
  // Process 4242 asks for org.kde.StatusNotifierItem-4242-1. The last number is fixed, so a second
  // item in the same process asks for the same name and gets an error.
  const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), 4u /* DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kRequestNameTimeoutMs, nullptr, failure.out());
  if (!reply) return take_error(failure);
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  if (result != 1 /* PRIMARY_OWNER */) return Error{"the bus name " + name + " is taken"};
  // Stored only once the name is ours, since the destructor releases whatever is stored here.
  bus_name_ = name;
  return std::nullopt;
}

void SniItem::emit(const char* signal, GVariant* parameters) {
  if (!connection_) return;
  g_dbus_connection_emit_signal(connection_, nullptr, kSniPath, kInterface, signal, parameters,
                                nullptr);
}

void SniItem::set_look(SniLook look) {
  if (look == look_) return;
  // look_ must hold the new look before any signal goes out, as the host's next read is answered
  // from it. The old one is kept just to see what differs: a new icon_name alone sends NewIcon, a
  // new icon_theme_path alone sends NewIconThemePath.
  const SniLook old = std::exchange(look_, std::move(look));
  if (old.icon_theme_path != look_.icon_theme_path) {
    emit("NewIconThemePath", g_variant_new("(s)", look_.icon_theme_path.c_str()));
  }
  if (old.pixmaps != look_.pixmaps || old.icon_name != look_.icon_name) emit("NewIcon");
}

void SniItem::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  // While the tooltip is hidden, property() gives an empty title and tooltip whatever the text is,
  // so there is no change to announce. The label does not depend on tooltip_shown_ and is
  // signalled either way.
  if (tooltip_shown_) {
    emit("NewTitle");
    emit("NewToolTip");
  }
  emit("XAyatanaNewLabel", g_variant_new("(ss)", text_.c_str(), ""));
}

// Both signals make the host read again, which also brings it any text set while the tooltip was
// hidden.
void SniItem::set_tooltip_shown(bool shown) {
  if (shown == tooltip_shown_) return;
  tooltip_shown_ = shown;
  emit("NewTitle");
  emit("NewToolTip");
}

GVariant* SniItem::pixmaps() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& [side, argb] : look_.pixmaps) {
    // The bytes are copied into the variant, so it does not depend on look_ staying unchanged. A
    // square of side 22 at four bytes a pixel takes 22 * 22 * 4 = 1936 bytes.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", static_cast<gint32>(side), static_cast<gint32>(side),
                          bytes);
  }
  return g_variant_builder_end(&builder);
}

// Answers from the current members on each read, so nothing has to be updated here when a setter
// runs. A name that matches no branch gives nullptr.
GVariant* SniItem::property(const gchar* name) const {
  auto is = [&](const char* known) { return std::strcmp(name, known) == 0; };
  if (is("Category")) return g_variant_new_string("ApplicationStatus");
  if (is("Id")) return g_variant_new_string(id_.c_str());
  // Some hosts (xfce4-panel) show the title where the tooltip is empty: both go together.
  if (is("Title")) return g_variant_new_string(tooltip_shown_ ? text_.c_str() : "");
  if (is("Status")) return g_variant_new_string("Active");
  if (is("WindowId")) return g_variant_new_int32(0);
  if (is("IconThemePath")) return g_variant_new_string(look_.icon_theme_path.c_str());
  if (is("IconName")) return g_variant_new_string(look_.icon_name.c_str());
  if (is("IconPixmap")) return pixmaps();
  if (is("OverlayIconName") || is("AttentionIconName") || is("AttentionMovieName") ||
      is("XAyatanaLabelGuide")) {
    return g_variant_new_string("");
  }
  if (is("OverlayIconPixmap") || is("AttentionIconPixmap")) return empty_pixmaps();
  if (is("ToolTip")) {
    // The fields are icon name, icon pixmaps, title and description; the text goes in as the title
    // and the rest stay empty.
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tooltip_shown_ ? text_.c_str() : "",
                         "");
  }
  // False: a primary click is ours (Activate), the menu opens on the secondary button.
  if (is("ItemIsMenu")) return g_variant_new_boolean(FALSE);
  if (is("Menu")) return g_variant_new_object_path(menu_path_.c_str());
  if (is("XAyatanaLabel")) return g_variant_new_string(text_.c_str());
  if (is("XAyatanaOrderingIndex")) return g_variant_new_uint32(0);
  return nullptr;
}

void SniItem::call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 x = 0, y = 0;
  const std::function<void(std::int32_t, std::int32_t)>* target = nullptr;
  if (std::strcmp(method, "Activate") == 0) {
    target = &callbacks_.activate;
  } else if (std::strcmp(method, "SecondaryActivate") == 0) {
    target = &callbacks_.secondary_activate;
  } else if (std::strcmp(method, "ContextMenu") == 0) {
    target = &callbacks_.context_menu;
  }
  // Only the three methods with a target take two integers. Scroll carries an integer and a
  // string, so its arguments are left unread; it is answered and has no other effect.
  if (target) g_variant_get(parameters, "(ii)", &x, &y);
  // Answer before acting: the action may open a menu or end the program.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // A callback that was left empty is skipped, so the host still gets its reply but nothing
  // happens.
  if (target && *target) (*target)(x, y);
}

}  // namespace norva::shell::gtk
