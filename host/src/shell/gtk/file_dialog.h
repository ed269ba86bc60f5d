// The desktop's own file dialogs: GtkFileChooserNative goes through the desktop portal where
// there is one and shows GTK's dialog elsewhere.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/shell.h"

namespace norva::shell::gtk {

// Shows the dialog, modal over `parent` (nullptr: none); `done` is called once from the main
// loop with the user's answer.
void show_file_dialog(GtkWindow* parent, const FileDialogRequest& request,
                      std::function<void(FileDialogAnswer)> done);

// Calls `done` with `answer` from the main loop, as a dialog would.
void answer_file_dialog_later(std::function<void(FileDialogAnswer)> done, FileDialogAnswer answer);

}  // namespace norva::shell::gtk
