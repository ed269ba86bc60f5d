#include "shell/gtk/tray/context_menu.h"

namespace norva::shell::gtk {

ContextMenu::ContextMenu(const std::vector<MenuEntry>& entries,
                         std::function<void(std::string_view)> on_choose)
    : menu_(gtk_menu_new()), on_choose_(std::move(on_choose)) {
  g_object_ref_sink(menu_);
  for (const MenuEntry& entry : entries) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    gtk_widget_set_sensitive(item, entry.enabled);
    auto& data = entries_.emplace_back(std::make_unique<Entry>(Entry{this, entry.id}));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                       auto* e = static_cast<Entry*>(p);
                       if (e->owner->on_choose_) e->owner->on_choose_(e->id);
                     }),
                     data.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    gtk_widget_show(item);
  }
}

ContextMenu::~ContextMenu() {
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void ContextMenu::popup_at_pointer() {
  // gtk_menu_popup_at_pointer needs a triggering event to grab with; a D-Bus call has none.
  // The older call grabs with the current time and opens at the pointer.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, nullptr, nullptr, 0, GDK_CURRENT_TIME);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace norva::shell::gtk
