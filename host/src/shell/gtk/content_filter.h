// The content filter that keeps every load of both views inside the page origin. WebKit
// compiles the rule list off the main thread; the views load only once it is in place.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <variant>

#include "shell/shell.h"

namespace norva::shell::gtk {

struct ContentFilterUnref {
  void operator()(WebKitUserContentFilter* filter) const {
    webkit_user_content_filter_unref(filter);
  }
};
using ContentFilterPtr = std::unique_ptr<WebKitUserContentFilter, ContentFilterUnref>;

// Loads the filter for `options.page_origin` from a store under the user's cache folder,
// compiling and storing it when the store has none (or one it cannot read). Where the cache
// folder cannot take it, it is compiled in a temporary folder for this run. Calls `done` on
// the main thread with the filter, or with the error when neither place could compile it:
// then no page may load.
void load_content_filter(const Options& options,
                         std::function<void(std::variant<ContentFilterPtr, Error>)> done);

}  // namespace norva::shell::gtk
