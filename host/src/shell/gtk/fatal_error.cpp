#include "shell/gtk/fatal_error.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string>

namespace norva::shell::gtk {

void show_fatal_error(std::string_view title, std::string_view text) {
  const std::string heading(title);
  const std::string body(text);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", heading.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), heading.c_str());
  // No other window is on screen to hold it: it must come up in front on its own.
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // Being asked to end (a logout, a service manager) closes the dialog as the user would,
  // whichever handlers the program had in place already.
  auto close = +[](gpointer shown) -> gboolean {
    gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CLOSE);
    return G_SOURCE_CONTINUE;
  };
  const guint on_term = g_unix_signal_add(SIGTERM, close, dialog);
  const guint on_int = g_unix_signal_add(SIGINT, close, dialog);
  gtk_dialog_run(GTK_DIALOG(dialog));
  g_source_remove(on_term);
  g_source_remove(on_int);
  gtk_widget_destroy(dialog);
}

}  // namespace norva::shell::gtk
