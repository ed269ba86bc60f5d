// The floor: the least a program on GTK 3 + WebKitGTK 4.1 can cost with Norva's web-view set-up.
// Two windows (800 x 600 shown, 320 x 400 hidden, borderless, transparent, kept above) share one
// web process; a tiny page from a private secure scheme ticks a text once a second. Like Norva's,
// the main window only hides when closed; the program ends on SIGTERM or SIGINT. Nothing else:
// no tray, no commands, no assets to decompress. The benchmark measures Norva against it.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <filesystem>
#include <string_view>

namespace {

constexpr const char* kScheme = "floor";

// The page ticks whenever it is loaded; `floorStopTicking()` lets the benchmark measure idle and
// `floorStartTicking()` ticks again.
constexpr std::string_view kPage = R"(<!doctype html>
<html lang="en"><head><meta charset="UTF-8"><title>Floor</title>
<style>html,body{margin:0;font:14px sans-serif}body{padding:16px}</style></head>
<body><p id="tick"></p>
<script>
const tick = document.getElementById("tick");
const draw = () => { tick.textContent = new Date().toLocaleTimeString("en-IN"); };
draw();
let timer = setInterval(draw, 1000);
window.floorStopTicking = () => { clearInterval(timer); timer = 0; };
window.floorStartTicking = () => { if (!timer) { draw(); timer = setInterval(draw, 1000); } };
</script></body></html>
)";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage.data(), kPage.size(), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(kPage.size()), "text/html");
  g_object_unref(stream);
}

// The command bridge Norva registers, answered with null: same set-up, no work.
gboolean answer_null(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply* reply,
                     gpointer) {
  JSCContext* context = jsc_context_new();
  JSCValue* null_value = jsc_value_new_null(context);
  webkit_script_message_reply_return_value(reply, null_value);
  g_object_unref(null_value);
  g_object_unref(context);
  return TRUE;
}

WebKitUserContentManager* bridge() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "norva", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::norva", G_CALLBACK(answer_null),
                   nullptr);
  return manager;
}

GtkWidget* make_window(int width, int height, GtkWidget* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  return window;
}

gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  // Norva keeps its data under the user's folders; the floor keeps nothing, so a fresh temp dir.
  gchar* data_dir = g_dir_make_tmp("norva-floor-XXXXXX", nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", data_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kScheme);

  // Norva's settings: no accelerated compositing, no WebGL, the document-viewer cache model.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-webgl",
      FALSE, "javascript-can-open-windows-automatically", FALSE, nullptr);

  auto* main_view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                   settings, "user-content-manager", bridge(), nullptr));
  // Related to the main view, so both pages live in one web process.
  auto* popup_view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view, "settings",
                                   settings, "user-content-manager", bridge(), nullptr));

  GtkWidget* main_window = make_window(800, 600, GTK_WIDGET(main_view));
  gtk_window_set_title(GTK_WINDOW(main_window), "Floor");
  // As Norva's: closing the main window hides it, and its page keeps running.
  g_signal_connect(main_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);

  GtkWidget* popup = make_window(320, 400, GTK_WIDGET(popup_view));
  gtk_window_set_decorated(GTK_WINDOW(popup), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(popup), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(popup), TRUE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(popup), TRUE);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(popup))) {
    gtk_widget_set_visual(popup, rgba);
  }
  gtk_widget_set_app_paintable(popup, TRUE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(popup_view, &clear);

  webkit_web_view_load_uri(main_view, "floor://localhost/index.html");
  webkit_web_view_load_uri(popup_view, "floor://localhost/index.html?mode=popup");
  gtk_widget_show_all(main_window);
  gtk_widget_show(GTK_WIDGET(popup_view));  // the popup window itself stays hidden

  g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  gtk_main();

  gtk_widget_destroy(popup);
  gtk_widget_destroy(main_window);
  g_object_unref(settings);
  g_object_unref(context);
  g_object_unref(data);
  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);
  g_free(data_dir);
  return 0;
}
