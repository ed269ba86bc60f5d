/*
 * Builds a web context with persistent data and cache folders and, when assets are given, serves
 * the page from them under the origin's scheme. WebKit then calls answer_request for loads of that
 * scheme; it gets a response from the common dispatch code and streams the body from memory, or
 * finishes with a not-found error.
 */
#include "shell/gtk/page_server.h"

#include <gio/gio.h>

#include <string>
#include <vector>

#include "shell/common/bridge_message.h"
#include "shell/common/dispatch.h"
#include "shell/gtk/data_folder.h"

namespace norva::shell::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  // The request only borrows the error, which is freed on return.
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* options = static_cast<const Options*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Null strings from WebKit become empty ones, since a C++ string cannot be built from null.
  auto response = common::answer_page_request(uri ? uri : "", path ? path : "",
                                              options->page_origin, options->assets);
  if (!response) {
    finish_not_found(request);
    return;
  }

  // The response body belongs to this one request; GBytes frees it when WebKit is done.
  auto* body = new std::vector<std::uint8_t>(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  auto stream = ObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, so `body` is still alive when its size is
  // read below.
  g_bytes_unref(bytes);
  auto answer = ObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body->size())));
  webkit_uri_scheme_response_set_status(answer.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(answer.get(), response->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace

ObjectRef<WebKitWebContext> create_web_context(const Options& options) {
  // The page keeps its data in local storage; a persistent data folder keeps it across runs.
  const std::string data_dir = web_data_folder(options.folder_name);
  const std::string folder(options.folder_name);
  GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), folder.c_str(), nullptr));
  // The context takes its own reference to the manager, so the local one may go at the end of this
  // function.
  auto manager = ObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.get(), nullptr));
  auto context = ObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  if (!options.assets) return context;  // the origin is a server of its own
  const std::string_view origin = options.page_origin;
  const std::string scheme(origin.substr(0, origin.find("://")));
  // Only the address of `options` is kept, and each request reads through it: the caller's object
  // must stay in place for as long as the context can serve loads. With no destroy notify, WebKit
  // never frees it.
  webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), answer_request,
                                         const_cast<Options*>(&options), nullptr);
  // Secure, so the page gets crypto.randomUUID. Not "local": local schemes block module
  // scripts through CORS.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context.get()), scheme.c_str());
  return context;
}

}  // namespace norva::shell::gtk
