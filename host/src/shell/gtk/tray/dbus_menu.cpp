/*
 * Serves a flat menu over D-Bus for a tray host to draw. The root has id 0 and the entry at index
 * i has id i + 1, so ids are tested with known before they index entries_. Hosts fetch the layout
 * and properties, then send events; a click is queued and reaches on_choose_ from the main loop
 * after the host has its answer. checked_ holds the check states last reported, and refresh_checks
 * compares them with the live ones and signals the differences.
 */
#include "shell/gtk/tray/dbus_menu.h"

#include <algorithm>
#include <cstring>
#include <variant>

namespace norva::shell::gtk {

namespace {

// GDBus checks argument types against this before call runs, so the unpacking there needs no
// tests. A method or property added here needs its branch in call or property.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// The menu never changes, so its layout has one revision.
constexpr guint32 kRevision = 1;

bool wanted(const gchar* const* names, const char* name) {
  if (!names || !names[0]) return true;  // an empty list asks for every property
  for (; *names; ++names) {
    if (std::strcmp(*names, name) == 0) return true;
  }
  return false;
}

}  // namespace

DbusMenu::DbusMenu(std::vector<MenuEntry> entries, std::function<void(std::string_view)> on_choose)
    : entries_(std::move(entries)), on_choose_(std::move(on_choose)) {
  // One element for each entry, false where there is no check, so that both vectors share their
  // indices.
  for (const MenuEntry& entry : entries_) checked_.push_back(entry.checked && entry.checked());
}

DbusMenu::~DbusMenu() {
  // A choice still queued must not reach a menu that is gone.
  for (guint source : pending_choices_) g_source_remove(source);
  // Stops calls from reaching this object before the connection reference is given up.
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (connection_) g_object_unref(connection_);
}

std::optional<Error> DbusMenu::export_on(GDBusConnection* connection) {
  auto exported = export_object(connection, kDbusMenuPath, kIntrospection, *this);
  if (auto* failure = std::get_if<Error>(&exported)) return *failure;
  // Both fields are set only after success, so a failed export leaves the destructor nothing to
  // undo.
  registration_ = std::get<guint>(exported);
  connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
  return std::nullopt;
}

// Returns a floating a{sv}: the caller must pass it to something that takes it over, or sink and
// release it. `id` must be 0 or a valid entry id, since the index below is not checked.
GVariant* DbusMenu::properties_of(gint32 id, const gchar* const* names) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // Values are made only when asked for: an unused floating one would leak.
  auto put = [&](const char* name, auto make_value) {
    if (wanted(names, name)) g_variant_builder_add(&props, "{sv}", name, make_value());
  };
  if (id == 0) {
    put("children-display", [] { return g_variant_new_string("submenu"); });
  } else {
    const MenuEntry& entry = entries_[static_cast<std::size_t>(id - 1)];
    put("type", [] { return g_variant_new_string("standard"); });
    put("label", [&] { return g_variant_new_string(entry.text.c_str()); });
    put("enabled", [&] { return g_variant_new_boolean(entry.enabled); });
    put("visible", [] { return g_variant_new_boolean(TRUE); });
    // Just entries with a check get the toggle properties; asking for them on another entry yields
    // nothing.
    if (entry.checked) {
      put("toggle-type", [] { return g_variant_new_string("checkmark"); });
      // Sends the remembered state, not a fresh one, so it agrees with what refresh_checks last
      // signalled.
      put("toggle-state",
          [&] { return g_variant_new_int32(checked_[static_cast<std::size_t>(id - 1)] ? 1 : 0); });
    }
  }
  return g_variant_builder_end(&props);
}

// Builds the (id, properties, children) node. With three entries, parent 0 and depth 0 give the
// bare root, and depth 1 the root with ids 1 to 3. A depth of -1, which means no limit, also
// passes the test below, and entries have no children at any depth.
GVariant* DbusMenu::layout_of(gint32 id, gint32 depth, const gchar* const* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0 && depth != 0) {
    for (gint32 child = 1; child <= static_cast<gint32>(entries_.size()); ++child) {
      // "v" takes over the floating child, so nothing is left to release here.
      g_variant_builder_add(&children, "v", layout_of(child, depth - 1, names));
    }
  }
  return g_variant_new("(i@a{sv}av)", id, properties_of(id, names), &children);
}

// Returns whether a check changed, even when there is no connection to signal it on.
bool DbusMenu::refresh_checks() {
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  bool changed = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].checked) continue;
    const bool now = entries_[i].checked();
    if (now == checked_[i]) continue;
    checked_[i] = now;
    changed = true;
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "toggle-state", g_variant_new_int32(now ? 1 : 0));
    // A check at index 2 that was switched on goes out as (3, {"toggle-state": 1}).
    g_variant_builder_add(&updated, "(ia{sv})", static_cast<gint32>(i + 1), &props);
  }
  GVariantBuilder removed;
  g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
  // Built even when nothing changed, because this is what ends and frees both builders; the else
  // branch below then sinks and drops the unused value.
  GVariant* signal = g_variant_new("(a(ia{sv})a(ias))", &updated, &removed);
  if (changed && connection_) {
    g_dbus_connection_emit_signal(connection_, nullptr, kDbusMenuPath, "com.canonical.dbusmenu",
                                  "ItemsPropertiesUpdated", signal, nullptr);
  } else {
    g_variant_unref(g_variant_ref_sink(signal));
  }
  return changed;
}

// False means an unknown id, and nothing else: an event name not handled here is accepted and
// ignored.
bool DbusMenu::handle_event(gint32 id, const gchar* event) {
  if (!known(id)) return false;
  // Hosts report their menu opening and closing on the root (or the entry whose submenu it is).
  if (on_open_changed_ && std::strcmp(event, "opened") == 0) on_open_changed_(true);
  if (on_open_changed_ && std::strcmp(event, "closed") == 0) on_open_changed_(false);
  if (id > 0 && std::strcmp(event, "clicked") == 0 && on_choose_) {
    // Answer the host first: choosing "quit" ends the main loop.
    auto* chosen = new std::pair<DbusMenu*, std::string>(this, entries_[id - 1].id);
    // The source id is kept so that the destructor can cancel it. The last argument frees the pair
    // whether the source ran or was removed.
    pending_choices_.push_back(g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer p) {
          auto* c = static_cast<std::pair<DbusMenu*, std::string>*>(p);
          // This source ends when the callback returns, so its id leaves the list first; the
          // destructor would otherwise try to remove it again.
          std::erase(c->first->pending_choices_, g_source_get_id(g_main_current_source()));
          c->first->on_choose_(c->second);
          // The choice may have switched a check, and hosts hear of it now instead of at the next
          // opening.
          c->first->refresh_checks();
          return G_SOURCE_REMOVE;
        },
        chosen, +[](gpointer p) { delete static_cast<std::pair<DbusMenu*, std::string>*>(p); }));
  }
  return true;
}

// Each branch answers the invocation once, since returning a value or an error uses it up.
void DbusMenu::call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  auto invalid = [&](gint32 id) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "No menu item with id %d", id);
  };

  if (std::strcmp(method, "GetLayout") == 0) {
    gint32 parent = 0, depth = 0;
    const gchar** names = nullptr;
    // "^a&s" allocates just the array and borrows the strings from `parameters`, so g_free is
    // enough and the strings need no release.
    g_variant_get(parameters, "(ii^a&s)", &parent, &depth, &names);
    if (known(parent)) {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(u@(ia{sv}av))", kRevision, layout_of(parent, depth, names)));
    } else {
      invalid(parent);
    }
    g_free(names);
  } else if (std::strcmp(method, "GetGroupProperties") == 0) {
    GVariant* ids = nullptr;
    const gchar** names = nullptr;
    g_variant_get(parameters, "(@ai^a&s)", &ids, &names);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    gsize count = 0;
    // Points into `ids`, whose elements are 4-byte integers, so `ids` is released only after the
    // loop.
    const auto* list = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, 4));
    for (gsize i = 0; i < count; ++i) {
      // Unknown ids are left out of the result; one bad id does not fail the whole request.
      if (known(list[i])) {
        g_variant_builder_add(&result, "(i@a{sv})", list[i], properties_of(list[i], names));
      }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    g_variant_unref(ids);
    g_free(names);
  } else if (std::strcmp(method, "GetProperty") == 0) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    const gchar* names[] = {name, nullptr};
    // With a single wanted name the dictionary holds one property or none. An unknown id and a
    // property the entry lacks both end in the error below.
    GVariant* props = known(id) ? properties_of(id, names) : nullptr;
    GVariant* value = props ? g_variant_lookup_value(props, name, nullptr) : nullptr;
    if (value) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      // The reply took its own reference, and the lookup returned one that is ours.
      g_variant_unref(value);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "No property %s on item %d", name, id);
    }
    // properties_of returned a floating value that nothing took over: sinking makes it ours, and
    // the unref frees it.
    if (props) g_variant_unref(g_variant_ref_sink(props));
  } else if (std::strcmp(method, "Event") == 0) {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (handle_event(id, event)) {
      // Event has no out arguments, and nullptr stands for that empty reply.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      invalid(id);
    }
  } else if (std::strcmp(method, "EventGroup") == 0) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      // A bad id is collected and the remaining events are still handled, unlike a single Event,
      // which answers an error.
      if (!handle_event(id, event)) g_variant_builder_add(&errors, "i", id);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
  } else if (std::strcmp(method, "AboutToShow") == 0) {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    // The check states are read from outside (a file the user may change by hand).
    const gboolean changed = refresh_checks();
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", changed));
    // Runs after the reply is handed over, so the host does not wait for the callback, and just
    // for the root, which stands for the whole menu.
    if (id == 0 && on_about_to_show_) on_about_to_show_();
  } else if (std::strcmp(method, "AboutToShowGroup") == 0) {
    GVariant* ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    gsize count = 0;
    const auto* list = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, 4));
    // Searched before `ids` is released, because `list` points into it.
    const bool root = std::find(list, list + count, 0) != list + count;
    g_variant_unref(ids);
    GVariantBuilder updates, errors;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    // A change in any check is reported once, against the root. `errors` stays empty: ids are not
    // tested here.
    if (refresh_checks()) g_variant_builder_add(&updates, "i", 0);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
    if (root && on_about_to_show_) on_about_to_show_();
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "Unknown method %s", method);
  }
}

// Answers the four properties declared in the XML, with values that stay the same for the menu's
// whole life.
GVariant* DbusMenu::property(const gchar* name) const {
  if (std::strcmp(name, "Version") == 0) return g_variant_new_uint32(3);
  if (std::strcmp(name, "TextDirection") == 0) return g_variant_new_string("ltr");
  if (std::strcmp(name, "Status") == 0) return g_variant_new_string("normal");
  if (std::strcmp(name, "IconThemePath") == 0) return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

}  // namespace norva::shell::gtk
