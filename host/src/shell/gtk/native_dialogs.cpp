/*
 * Shows two kinds of message window, one blocking and one not. show_already_running spins a nested
 * main loop until it is closed, while show_alert_dialog hands its Alert to the response signal and
 * returns, leaving the caller's main loop to deliver the chosen action.
 */
#include "shell/gtk/native_dialogs.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace norva::shell::gtk {

void show_already_running(std::string_view product_name) {
  const std::string product(product_name);
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                             "%s is already running", product.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "Open it from its icon in the tray; a second copy would share "
      "the same tasks and overwrite them.");
  gtk_window_set_title(GTK_WINDOW(dialog), product.c_str());
  gtk_window_set_role(GTK_WINDOW(dialog), "already-running");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

bool show_alert_dialog(Alert alert, std::string_view product_name) {
  const std::string product(product_name);
  // Texts go through a "%s" format, so a percent sign in them is shown as written.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_NONE, "%s", alert.title.c_str());
  if (!dialog) return false;
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), product.c_str());
  gtk_window_set_role(GTK_WINDOW(dialog), "alert");
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  for (std::size_t i = 0; i < alert.actions.size(); ++i) {
    // The response number is the action's index, which the handler below uses to find its id.
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert.actions[i].text.c_str(), static_cast<gint>(i));
  }
  if (!alert.actions.empty()) {
    // Focused too: Return would otherwise press the first button, which has the focus.
    const auto last = static_cast<gint>(alert.actions.size() - 1);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), last);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), last));
  }
  // The alert travels with the dialog and answers once, whichever way it closes.
  auto* owned = new Alert(std::move(alert));
  // The connection owns the Alert: its destroy notify deletes it when the handler goes away, even
  // if no response ever came.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
        auto* shown = static_cast<Alert*>(data);
        std::string id;
        // GTK's own responses are negative, such as the one for closing the window, so they leave
        // `id` empty. With two actions, response 1 picks the second and its id.
        if (response >= 0 && static_cast<std::size_t>(response) < shown->actions.size()) {
          id = shown->actions[static_cast<std::size_t>(response)].id;
        }
        // Moved out before the destroy, which ends the connection that owns `shown`; from there on
        // only the local callback and `id` are used.
        auto on_action = std::exchange(shown->on_action, nullptr);
        gtk_widget_destroy(GTK_WIDGET(self));
        if (on_action) on_action(id);
      }),
      owned, +[](gpointer data, GClosure*) { delete static_cast<Alert*>(data); }, GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
  return true;
}

}  // namespace norva::shell::gtk
