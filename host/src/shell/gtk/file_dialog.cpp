/*
 * Turns a request into a native chooser and hands the outcome to a callback from the main loop.
 * show_file_dialog sets up and shows the dialog, then returns; the response signal later reaches
 * on_response, which makes a path, a cancel or an error of it. The callback waits in a
 * heap-allocated PendingDialog that the response handler frees. answer_file_dialog_later gives an
 * answer that is already known the same asynchronous delivery.
 */
#include "shell/gtk/file_dialog.h"

#include <memory>
#include <utility>

#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {
namespace {

struct PendingDialog {
  std::function<void(FileDialogAnswer)> done;
};

// Meaningful only after an accept. A file with no local path makes g_file_get_path return null,
// which is reported as an Error and not as a cancel.
FileDialogAnswer chosen_file(GtkFileChooser* chooser) {
  auto file = ObjectRef<GFile>::adopt(gtk_file_chooser_get_file(chooser));
  GCharPtr path(file ? g_file_get_path(file.get()) : nullptr);
  if (!path) return Error{"the chosen place is not on this computer"};
  return std::string(path.get());
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the allocation made when the signal was connected, so this handler may run only
  // once per dialog.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  // Closing the dialog in any other way than its accept button is a cancel.
  FileDialogAnswer answer = DialogCancelled{};
  if (response == GTK_RESPONSE_ACCEPT) answer = chosen_file(GTK_FILE_CHOOSER(dialog));
  // The reference the dialog was created with; the signal holds its own until it returns.
  g_object_unref(dialog);
  // Comes last: the path is already copied out and the dialog's reference given up, so nothing
  // here is needed once the callback runs.
  pending->done(std::move(answer));
}

void add_filter(GtkFileChooser* chooser, const FileDialogRequest& request) {
  // A filter without rules would match no file at all, so none is added and everything is shown.
  if (request.mime_types.empty() && request.patterns.empty()) return;
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.filter_name.c_str());
  // The rules add up: a file passes when it matches one of the types or one of the patterns.
  for (const auto& type : request.mime_types) gtk_file_filter_add_mime_type(filter, type.c_str());
  for (const auto& pattern : request.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
}

}  // namespace

void show_file_dialog(GtkWindow* parent, const FileDialogRequest& request,
                      std::function<void(FileDialogAnswer)> done) {
  const bool save = request.kind == FileDialogKind::Save;
  const bool pick_folder = request.kind == FileDialogKind::Folder;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.c_str(), parent,
                                  save          ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : pick_folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                : GTK_FILE_CHOOSER_ACTION_OPEN,
                                  save          ? "_Save"
                                  : pick_folder ? "_Choose"
                                                : "_Open",
                                  "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filter(chooser, request);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Documents, where people look for what they exported; GTK's own default is the
    // program's working folder.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // The documents folder may be unset (null) or name a directory that is gone; both cases start
    // in the home folder.
    const char* folder =
        documents && g_file_test(documents, G_FILE_TEST_IS_DIR) ? documents : g_get_home_dir();
    gtk_file_chooser_set_current_folder(chooser, folder);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new PendingDialog{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void answer_file_dialog_later(std::function<void(FileDialogAnswer)> done, FileDialogAnswer answer) {
  struct Delivery {
    std::function<void(FileDialogAnswer)> done;
    FileDialogAnswer answer;
  };
  // The idle source owns the Delivery and runs once, from a later turn of the main loop.
  g_idle_add(
      +[](gpointer data) {
        std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
        delivery->done(std::move(delivery->answer));
        return G_SOURCE_REMOVE;
      },
      new Delivery{std::move(done), std::move(answer)});
}

}  // namespace norva::shell::gtk
