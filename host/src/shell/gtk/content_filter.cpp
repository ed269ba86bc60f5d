#include "shell/gtk/content_filter.h"

#include <string>

#include "shell/common/page_guard.h"
#include "shell/gtk/gobject_ptr.h"

namespace norva::shell::gtk {
namespace {

using Done = std::function<void(std::variant<ContentFilterPtr, Error>)>;

constexpr const char* kFilterId = "page-origin-only";

void on_saved(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* failure = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &failure);
  if (!filter) {
    GErrorPtr error(failure);
    (*done)(Error{std::string("the content filter cannot be compiled: ") +
                  (error ? error->message : "unknown error")});
    return;
  }
  (*done)(ContentFilterPtr(filter));
}

}  // namespace

void compile_content_filter(const Options& options, Done done) {
  const std::string folder(options.folder_name);
  GCharPtr path(
      g_build_filename(g_get_user_cache_dir(), folder.c_str(), "content-filters", nullptr));
  auto store = ObjectRef<WebKitUserContentFilterStore>::adopt(
      webkit_user_content_filter_store_new(path.get()));
  // Compiled afresh at every start: the rules depend on the build's page origin.
  const std::string rules = common::content_rules_json(options.page_origin);
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  // The store is kept alive by the pending call.
  webkit_user_content_filter_store_save(store.get(), kFilterId, source, nullptr, on_saved,
                                        new Done(std::move(done)));
  g_bytes_unref(source);
}

}  // namespace norva::shell::gtk
