/*
 * Joins the given name onto GLib's user data directory; the folder itself is not created here.
 */
#include "shell/gtk/data_folder.h"

#include <glib.h>

#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {

std::string web_data_folder(std::string_view folder_name) {
  const std::string name(folder_name);
  GCharPtr folder(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  return folder.get();
}

}  // namespace norva::shell::gtk
