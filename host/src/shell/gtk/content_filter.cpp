#include "shell/gtk/content_filter.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <string>

#include "shell/common/page_guard.h"
#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {
namespace {

using Done = std::function<void(std::variant<ContentFilterPtr, Error>)>;

// Named by the rules' digest: a stored filter is reused only for exactly these rules.
constexpr const char* kFilterPrefix = "page-origin-only-";

struct Pending {
  ObjectRef<WebKitUserContentFilterStore> store;
  std::string folder;   // the store's
  std::string program;  // names the temporary folder
  std::string product;
  std::string id;
  std::string rules;
  Done done;
  // Set once the filter is compiled into a temporary folder instead; removed once compiled.
  std::string temporary;
  std::string cache_failure;  // why the cache folder's store could not take it
};

std::string message_of(const GError* error) { return error ? error->message : "unknown error"; }

// Without the filter no page may load: the user is told which folders it needs.
Error no_filter(const Pending& pending, const std::string& temporary_failure) {
  return {pending.product + " cannot set up the filter that keeps its pages off the network. " +
          "Neither its cache folder\n" + pending.folder + "\nnor a temporary folder in\n" +
          g_get_tmp_dir() + "\ncan take it.\n\n(" + pending.cache_failure + "; " +
          temporary_failure + ") Make one of them writable and start " + pending.product +
          " again."};
}

void compile(std::unique_ptr<Pending> pending);
void compile_for_this_run(std::unique_ptr<Pending> pending);

// The compiled filter is mapped from its file, which stays open while the filter lives: the
// temporary folder and what the store wrote there can go at once.
void remove_temporary(const Pending& pending) {
  if (pending.temporary.empty()) return;
  if (GDir* dir = g_dir_open(pending.temporary.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      GCharPtr file(g_build_filename(pending.temporary.c_str(), name, nullptr));
      g_remove(file.get());
    }
    g_dir_close(dir);
  }
  g_rmdir(pending.temporary.c_str());
}

void on_saved(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GErrorPtr error;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, error.out());
  if (filter) {
    remove_temporary(*pending);
    pending->done(ContentFilterPtr(filter));
    return;
  }
  if (!pending->temporary.empty()) {
    remove_temporary(*pending);
    pending->done(no_filter(*pending, message_of(error.get())));
    return;
  }
  pending->cache_failure = message_of(error.get());
  compile_for_this_run(std::move(pending));
}

// An unwritable cache folder, or a stored filter that cannot be replaced: the filter is
// compiled where it is sure to be written, once for this run.
void compile_for_this_run(std::unique_ptr<Pending> pending) {
  GErrorPtr made_error;
  const std::string pattern = pending->program + "-content-filter-XXXXXX";
  GCharPtr temporary(g_dir_make_tmp(pattern.c_str(), made_error.out()));
  if (!temporary) {
    pending->done(no_filter(*pending, message_of(made_error.get())));
    return;
  }
  pending->temporary = temporary.get();
  pending->store = ObjectRef<WebKitUserContentFilterStore>::adopt(
      webkit_user_content_filter_store_new(temporary.get()));
  compile(std::move(pending));
}

void compile(std::unique_ptr<Pending> pending) {
  GBytes* rules = g_bytes_new(pending->rules.data(), pending->rules.size());
  auto* store = pending->store.get();
  const std::string id = pending->id;
  webkit_user_content_filter_store_save(store, id.c_str(), rules, nullptr, on_saved,
                                        pending.release());
  g_bytes_unref(rules);
}

// Compiling costs a start tens of milliseconds before the first page may load, so a filter
// compiled by an earlier start is loaded instead; without one (or one the engine cannot read
// and recompile) the rules are compiled and stored.
void on_loaded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
  if (filter) {
    pending->done(ContentFilterPtr(filter));
    return;
  }
  compile(std::move(pending));
}

}  // namespace

void load_content_filter(const Options& options, Done done) {
  const std::string folder(options.folder_name);
  GCharPtr path(
      g_build_filename(g_get_user_cache_dir(), folder.c_str(), "content-filters", nullptr));
  auto* pending = new Pending{
      ObjectRef<WebKitUserContentFilterStore>::adopt(
          webkit_user_content_filter_store_new(path.get())),
      path.get(),
      folder,
      std::string(options.product_name),
      {},
      common::content_rules_json(options.page_origin),
      std::move(done),
  };
  GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, pending->rules.c_str(),
                                                static_cast<gssize>(pending->rules.size())));
  pending->id = std::string(kFilterPrefix) + digest.get();
  // The engine compiles into a file of its own in the temporary folder and moves it into the
  // store, also when it finds a stored filter of an older format: into a folder it cannot
  // write, the move fails and the file stays behind. Such a folder is not used at all.
  const char* store_folder = pending->folder.c_str();
  if (g_mkdir_with_parents(store_folder, 0700) != 0 || g_access(store_folder, W_OK) != 0) {
    pending->cache_failure = g_strerror(errno);
    // Answered from the event loop, as the store answers.
    g_idle_add(
        +[](gpointer data) -> gboolean {
          compile_for_this_run(std::unique_ptr<Pending>(static_cast<Pending*>(data)));
          return G_SOURCE_REMOVE;
        },
        pending);
    return;
  }
  auto* store = pending->store.get();
  const std::string id = pending->id;
  webkit_user_content_filter_store_load(store, id.c_str(), nullptr, on_loaded, pending);
}

}  // namespace norva::shell::gtk
