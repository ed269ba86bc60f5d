#include "shell/gtk/folder_watch.h"

#include <gio/gio.h>

#include <map>
#include <utility>

#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {
namespace {

// A sync engine writes a file in many small steps (a temporary name, chunks, a rename): the
// changes of one burst are told once, this long after the last of them.
constexpr guint kQuietMs = 150;

class GioFolderWatch final : public FolderWatch {
 public:
  GioFolderWatch(std::string folder, std::function<void()> changed)
      : folder_(std::move(folder)), changed_(std::move(changed)) {
    // The folder's parent is watched too, so the folder being made (or removed) is seen.
    GCharPtr parent(g_path_get_dirname(folder_.c_str()));
    watch(parent.get());
    rescan();
  }

  ~GioFolderWatch() override {
    if (pending_ != 0) g_source_remove(pending_);
    for (auto& [path, monitor] : monitors_) {
      g_signal_handlers_disconnect_by_data(monitor.get(), this);
      g_file_monitor_cancel(monitor.get());
    }
  }

 private:
  // Watches the folder and each folder directly in it; a folder that went is dropped.
  void rescan() {
    for (auto it = monitors_.begin(); it != monitors_.end();) {
      const bool keep =
          it->first == parent_path() || g_file_test(it->first.c_str(), G_FILE_TEST_IS_DIR);
      if (keep) {
        ++it;
      } else {
        g_signal_handlers_disconnect_by_data(it->second.get(), this);
        g_file_monitor_cancel(it->second.get());
        it = monitors_.erase(it);
      }
    }
    if (!g_file_test(folder_.c_str(), G_FILE_TEST_IS_DIR)) return;
    watch(folder_);
    GErrorPtr error;
    GDir* dir = g_dir_open(folder_.c_str(), 0, error.out());
    if (!dir) return;
    while (const char* name = g_dir_read_name(dir)) {
      GCharPtr path(g_build_filename(folder_.c_str(), name, nullptr));
      if (g_file_test(path.get(), G_FILE_TEST_IS_DIR)) watch(path.get());
    }
    g_dir_close(dir);
  }

  std::string parent_path() const {
    GCharPtr parent(g_path_get_dirname(folder_.c_str()));
    return parent.get();
  }

  void watch(const std::string& path) {
    if (monitors_.contains(path)) return;
    auto file = ObjectRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
    GErrorPtr error;
    auto monitor = ObjectRef<GFileMonitor>::adopt(
        g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, error.out()));
    if (!monitor) return;
    g_signal_connect(monitor.get(), "changed", G_CALLBACK(on_changed), this);
    monitors_.emplace(path, std::move(monitor));
  }

  static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
    auto* self = static_cast<GioFolderWatch*>(data);
    if (self->pending_ != 0) g_source_remove(self->pending_);
    self->pending_ = g_timeout_add(kQuietMs, &GioFolderWatch::on_quiet, self);
  }

  static gboolean on_quiet(gpointer data) {
    auto* self = static_cast<GioFolderWatch*>(data);
    self->pending_ = 0;
    self->rescan();
    self->changed_();
    return G_SOURCE_REMOVE;
  }

  std::string folder_;
  std::function<void()> changed_;
  std::map<std::string, ObjectRef<GFileMonitor>> monitors_;
  guint pending_ = 0;
};

}  // namespace

std::unique_ptr<FolderWatch> create_folder_watch(const std::string& folder,
                                                 std::function<void()> changed) {
  return std::make_unique<GioFolderWatch>(folder, std::move(changed));
}

}  // namespace norva::shell::gtk
