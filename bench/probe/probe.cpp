// A driver preloaded (LD_PRELOAD) into a GTK + WebKitGTK program so that benchmarks and
// whole-program tests can run script in its real pages without the program's help, and in the
// same way for Norva and the floor. It listens on the Unix socket named by NORVA_PROBE_SOCKET
// and answers newline-delimited JSON:
//   request  {"id": 1, "view": "main" | "popup", "js": "<async function body>"}
//   answer   {"id": 1, "ok": true, "value": <the body's result as JSON>}
//            {"id": 1, "ok": false, "error": "<message>"}
//   request  {"id": 2, "view": "main" | "popup", "window": "show" | "hide"}
//   answer   {"id": 2, "ok": true} once the view's toplevel window was shown (and raised and
//            focused) or hidden, the way the program itself would do it
// A view is "popup" when its address has the query mode=popup, otherwise "main". A request waits
// until its view has committed a load of the program's page (any scheme but about:).
// Without NORVA_PROBE_SOCKET the library does nothing.
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

struct Request {
  json id;
  std::string view;
  std::string js;      // script to run, or empty for a window request
  std::string window;  // "show" or "hide" for a window request
  GOutputStream* out;  // owned reference
};

struct Probe {
  WebKitWebView* main_view = nullptr;  // weak: cleared when the view goes away
  WebKitWebView* popup_view = nullptr;
  std::deque<Request> waiting;
};

Probe* probe = nullptr;

void write_line(GOutputStream* out, const json& message) {
  const std::string line = message.dump() + "\n";
  // The socket is local and the answers are small; a blocking write keeps the order of answers.
  g_output_stream_write_all(out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

void answer_error(Request& request, const std::string& message) {
  write_line(request.out, {{"id", request.id}, {"ok", false}, {"error", message}});
  g_object_unref(request.out);
}

void on_result(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (!value) {
    answer_error(*request, error ? error->message : "no result");
    g_clear_error(&error);
  } else {
    gchar* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    json parsed = text ? json::parse(text, nullptr, false) : json();
    if (parsed.is_discarded()) parsed = json();
    write_line(request->out, {{"id", request->id}, {"ok", true}, {"value", parsed}});
    g_free(text);
    g_object_unref(value);
    g_object_unref(request->out);
  }
  delete request;
}

WebKitWebView* view_for(const std::string& name) {
  return name == "popup" ? probe->popup_view : probe->main_view;
}

// Shows or hides the toplevel holding `view` directly, so the benchmark can put Norva and the
// floor in the same window state without either program's own commands.
void set_window(Request& request, WebKitWebView* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(toplevel)) {
    answer_error(request, "the view has no toplevel window");
    return;
  }
  if (request.window == "show") {
    gtk_widget_show(toplevel);
    if (GdkWindow* native = gtk_widget_get_window(toplevel)) gdk_window_raise(native);
    gtk_window_present(GTK_WINDOW(toplevel));
  } else {
    gtk_widget_hide(toplevel);
  }
  write_line(request.out, {{"id", request.id}, {"ok", true}});
  g_object_unref(request.out);
}

void run(Request request) {
  WebKitWebView* view = view_for(request.view);
  if (!request.window.empty()) {
    set_window(request, view);
    return;
  }
  auto* owned = new Request(std::move(request));
  webkit_web_view_call_async_javascript_function(view, owned->js.data(), owned->js.size(), nullptr,
                                                 nullptr, nullptr, nullptr, on_result, owned);
}

void run_ready() {
  std::deque<Request> still_waiting;
  for (auto& request : probe->waiting) {
    if (view_for(request.view)) {
      run(std::move(request));
    } else {
      still_waiting.push_back(std::move(request));
    }
  }
  probe->waiting.swap(still_waiting);
}

gboolean on_load_changed(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer) {
  if (n_values < 2) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  if (static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1])) != WEBKIT_LOAD_COMMITTED) {
    return TRUE;
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || g_str_has_prefix(uri, "about:")) return TRUE;
  WebKitWebView** slot = std::strstr(uri, "mode=popup") ? &probe->popup_view : &probe->main_view;
  if (*slot != view) {
    if (*slot) g_object_remove_weak_pointer(G_OBJECT(*slot), reinterpret_cast<gpointer*>(slot));
    *slot = view;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(slot));
  }
  run_ready();
  return TRUE;  // keep the hook
}

struct Connection {
  GSocketConnection* connection;
  GDataInputStream* in;
};

void read_next(Connection* connection);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  gsize length = 0;
  gchar* line = g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result,
                                                          &length, nullptr);
  if (!line) {  // closed or broken: forget the connection
    g_object_unref(connection->in);
    g_object_unref(connection->connection);
    delete connection;
    return;
  }
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection->connection));
  json message = json::parse(line, nullptr, false);
  g_free(line);
  const bool is_js = message.is_object() && message.contains("js") && message["js"].is_string();
  const bool is_window = message.is_object() && message.contains("window") &&
                         (message["window"] == "show" || message["window"] == "hide");
  if (!is_js && !is_window) {
    write_line(out, {{"id", message.is_object() ? message.value("id", json()) : json()},
                     {"ok", false},
                     {"error", "expected {id, view, js} or {id, view, window: show|hide}"}});
  } else {
    Request request{message.value("id", json()), message.value("view", "main"),
                    is_js ? message["js"].get<std::string>() : std::string(),
                    is_js ? std::string() : message["window"].get<std::string>(),
                    G_OUTPUT_STREAM(g_object_ref(out))};
    probe->waiting.push_back(std::move(request));
    run_ready();
  }
  read_next(connection);
}

void read_next(Connection* connection) {
  g_data_input_stream_read_line_async(connection->in, G_PRIORITY_DEFAULT, nullptr, on_line,
                                      connection);
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer) {
  auto* connection = new Connection{G_SOCKET_CONNECTION(g_object_ref(socket)), nullptr};
  connection->in =
      g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection->connection)));
  read_next(connection);
  return TRUE;
}

// Keeps WebKit's child processes (which inherit the environment) free of the probe.
void forget_preload() {
  const char* preload = std::getenv("LD_PRELOAD");
  if (!preload) return;
  std::string kept;
  gchar** parts = g_strsplit_set(preload, ": ", -1);
  for (gchar** part = parts; *part; ++part) {
    if (**part == '\0' || std::strstr(*part, "norva-probe")) continue;
    if (!kept.empty()) kept += ':';
    kept += *part;
  }
  g_strfreev(parts);
  if (kept.empty()) {
    unsetenv("LD_PRELOAD");
  } else {
    setenv("LD_PRELOAD", kept.c_str(), 1);
  }
}

__attribute__((constructor)) void start_probe() {
  const char* path = std::getenv("NORVA_PROBE_SOCKET");
  if (!path || !*path) return;
  std::string socket_path = path;
  unsetenv("NORVA_PROBE_SOCKET");
  forget_preload();

  probe = new Probe;
  GType view_type = webkit_web_view_get_type();
  g_type_class_ref(view_type);  // creates the class's signals so the hook can find them
  g_signal_add_emission_hook(g_signal_lookup("load-changed", view_type), 0, on_load_changed,
                             nullptr, nullptr);

  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    g_printerr("norva-probe: cannot listen on %s: %s\n", socket_path.c_str(), error->message);
    g_clear_error(&error);
  }
  g_object_unref(address);
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), nullptr);
  g_socket_service_start(service);
}

}  // namespace
