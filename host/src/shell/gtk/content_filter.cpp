#include "shell/gtk/content_filter.h"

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
  std::string id;
  std::string rules;
  Done done;
};

void on_saved(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* failure = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &failure);
  if (!filter) {
    GErrorPtr error(failure);
    pending->done(Error{std::string("the content filter cannot be compiled: ") +
                        (error ? error->message : "unknown error")});
    return;
  }
  pending->done(ContentFilterPtr(filter));
}

// Compiling costs a start tens of milliseconds before the first page may load, so a filter
// compiled by an earlier start is loaded instead; without one (or an unreadable one) the rules
// are compiled and stored.
void on_loaded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
  if (filter) {
    pending->done(ContentFilterPtr(filter));
    return;
  }
  GBytes* rules = g_bytes_new(pending->rules.data(), pending->rules.size());
  auto* store = pending->store.get();
  const std::string id = pending->id;
  webkit_user_content_filter_store_save(store, id.c_str(), rules, nullptr, on_saved,
                                        pending.release());
  g_bytes_unref(rules);
}

}  // namespace

void load_content_filter(const Options& options, Done done) {
  const std::string folder(options.folder_name);
  GCharPtr path(
      g_build_filename(g_get_user_cache_dir(), folder.c_str(), "content-filters", nullptr));
  auto* pending = new Pending{
      ObjectRef<WebKitUserContentFilterStore>::adopt(
          webkit_user_content_filter_store_new(path.get())),
      {},
      common::content_rules_json(options.page_origin),
      std::move(done),
  };
  GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, pending->rules.c_str(),
                                                static_cast<gssize>(pending->rules.size())));
  pending->id = std::string(kFilterPrefix) + digest.get();
  auto* store = pending->store.get();
  const std::string id = pending->id;
  webkit_user_content_filter_store_load(store, id.c_str(), nullptr, on_loaded, pending);
}

}  // namespace norva::shell::gtk
