/*
 * Builds a GTK menu from the entries and reports a clicked item's id to on_choose_. Each item's
 * handler receives a pointer to its Entry, which leads back to the menu. Showing the menu first
 * brings its check marks up to date, with refreshing_ raised so that those changes are not taken
 * for clicks, then tells on_open_changed_.
 */
#include "shell/gtk/tray/context_menu.h"

namespace norva::shell::gtk {

ContextMenu::ContextMenu(const std::vector<MenuEntry>& entries,
                         std::function<void(std::string_view)> on_choose)
    : menu_(gtk_menu_new()), on_choose_(std::move(on_choose)) {
  // Turns the new widget's floating reference into ours, which the destructor releases.
  g_object_ref_sink(menu_);
  for (const MenuEntry& entry : entries) {
    GtkWidget* item = entry.checked ? gtk_check_menu_item_new_with_label(entry.text.c_str())
                                    : gtk_menu_item_new_with_label(entry.text.c_str());
    gtk_widget_set_sensitive(item, entry.enabled);
    // Held by unique_ptr so that the address given to the signal handler survives the vector
    // growing.
    auto& data =
        entries_.emplace_back(std::make_unique<Entry>(Entry{this, entry.id, item, entry.checked}));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                       auto* e = static_cast<Entry*>(p);
                       // Setting a check item's state activates it too; only a click chooses.
                       if (e->owner->refreshing_) return;
                       if (e->owner->on_choose_) e->owner->on_choose_(e->id);
                     }),
                     data.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    gtk_widget_show(item);
  }
  g_signal_connect(menu_, "show", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* menu = static_cast<ContextMenu*>(self);
                     // A click toggles the check item by itself, whatever the choice led to;
                     // reading the state at each opening corrects that.
                     menu->refresh_checks();
                     if (menu->on_open_changed_) menu->on_open_changed_(true);
                   }),
                   this);
  g_signal_connect(menu_, "hide", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* menu = static_cast<ContextMenu*>(self);
                     if (menu->on_open_changed_) menu->on_open_changed_(false);
                   }),
                   this);
}

ContextMenu::~ContextMenu() {
  // Destroying an open menu hides it, so the handlers go first or the hide would call back into an
  // object being destroyed. The entries are members and outlast the items that point at them.
  g_signal_handlers_disconnect_by_data(menu_, this);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void ContextMenu::refresh_checks() {
  refreshing_ = true;
  for (const auto& entry : entries_) {
    if (entry->checked) {
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry->item), entry->checked());
    }
  }
  refreshing_ = false;
}

void ContextMenu::popup_at_pointer() {
  // gtk_menu_popup_at_pointer needs a triggering event to grab with; a D-Bus call has none.
  // The older call grabs with the current time and opens at the pointer.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, nullptr, nullptr, 0, GDK_CURRENT_TIME);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace norva::shell::gtk
