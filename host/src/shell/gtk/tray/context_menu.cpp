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

void ContextMenu::popup_at_pointer() { gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr); }

}  // namespace norva::shell::gtk
