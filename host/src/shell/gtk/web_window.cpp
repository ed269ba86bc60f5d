#include "shell/gtk/web_window.h"

#include <cmath>
#include <utility>

#include "shell/common/bridge_message.h"
#include "shell/common/page_event.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_frame_bridge.h"

namespace norva::shell::gtk {
namespace {

// Keeps both views on the app's own page: links, scripts and redirects elsewhere are
// refused, and no page may open windows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer origin) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !common::is_app_address(uri, *static_cast<const std::string*>(origin))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

WebKitWebView* create_view(const WebViewOptions& options, WebKitUserContentManager* content) {
  auto settings = ObjectRef<WebKitSettings>::adopt(webkit_settings_new_with_settings(
      // Accelerated compositing costs a third of the memory and most of the idle CPU here.
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
      "enable-developer-extras", options.developer_tools ? TRUE : FALSE, "enable-webgl", FALSE,
      "javascript-can-open-windows-automatically", FALSE, nullptr));
  GObject* view = nullptr;
  if (options.related) {
    // The context, and automation, come from the related view; both pages share one web
    // process.
    view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", options.related,
                                 "user-content-manager", content, "settings", settings.get(),
                                 nullptr));
  } else {
    view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.context,
                                 "user-content-manager", content, "settings", settings.get(),
                                 "is-controlled-by-automation", options.automation, nullptr));
  }
  return WEBKIT_WEB_VIEW(view);
}

// The engine keeps what it has drawn of a page and draws later changes over it, so a pixel once
// drawn opaque stays so even after the page clears it. A see-through window's page is therefore
// clear behind its own content from its first drawing, before its style sheets and scripts
// arrive: the popup's is drawn once off screen at start, which would otherwise keep the body's
// background in the corners its rounded panel leaves clear.
void clear_page_background(WebKitUserContentManager* content) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      "html, body { background: transparent !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

}  // namespace

WebWindow::WebWindow(GtkApplication* app, const WindowDefinition& definition,
                     const WebViewOptions& options, WebWindowCallbacks callbacks)
    : label_(definition.label),
      callbacks_(std::move(callbacks)),
      page_wanted_(definition.load_at_start) {
  window_ = gtk_application_window_new(app);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  const std::string title(definition.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_role(window, label_.c_str());
  gtk_window_set_default_size(window, static_cast<gint>(definition.width),
                              static_cast<gint>(definition.height));
  gtk_window_set_resizable(window, definition.resizable);
  gtk_window_set_decorated(window, definition.decorations);
  gtk_window_set_keep_above(window, definition.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, definition.skip_taskbar);
  if (!definition.resizable) {
    // Without a size request a non-resizable window shrinks to the view's natural size.
    gtk_widget_set_size_request(window_, static_cast<gint>(definition.width),
                                static_cast<gint>(definition.height));
  }

  // See-through corners need an RGBA visual and a compositing manager. Without one the
  // clear pixels come out black, so the window then stays an opaque square instead.
  bool transparent = false;
  if (definition.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    if (rgba && gdk_screen_is_composited(screen)) {
      gtk_widget_set_visual(window_, rgba);
      gtk_widget_set_app_paintable(window_, TRUE);
      transparent = true;
    }
  }

  // One content manager per view: the message signal does not say which view sent it.
  auto content = ObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string bridge(options.bridge_name);
  const std::string signal = "script-message-with-reply-received::" + bridge;
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_script_message), this);
  install_main_frame_bridge(content.get(), bridge);
  view_ = create_view(options, content.get());
  content_ = std::move(content);
  if (transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
    clear_page_background(content_.get());
  }
  // The view may outlive this object by a little: it owns its copy of the origin.
  g_signal_connect_data(
      view_, "decide-policy", G_CALLBACK(on_decide_policy), new std::string(options.page_origin),
      +[](gpointer origin, GClosure*) { delete static_cast<std::string*>(origin); },
      GConnectFlags{});
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  if (definition.drawn_while_hidden && !definition.visible) {
    // An off-screen window counts as shown, so the engine draws the page there, at the
    // window's size, while the real window stays hidden.
    off_screen_ = gtk_offscreen_window_new();
    gtk_widget_set_size_request(off_screen_, static_cast<gint>(definition.width),
                                static_cast<gint>(definition.height));
  }
  gtk_container_add(GTK_CONTAINER(off_screen_ ? off_screen_ : window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  if (off_screen_) gtk_widget_show(off_screen_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map_event), this);

  // A see-through window's page draws its panel with clear corners, which come out opaque
  // where no compositor runs, or stops running later. The page is told, at each load and at
  // each change, and then fills its window. (A compositor that starts later leaves the window
  // opaque: its visual is chosen once, before it first shows.)
  see_through_ = transparent;
  if (definition.transparent) {
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED) {
                         static_cast<WebWindow*>(self)->tell_page_compositing();
                       }
                     }),
                     this);
    g_signal_connect(gtk_widget_get_screen(window_), "composited-changed",
                     G_CALLBACK(+[](GdkScreen*, gpointer self) {
                       static_cast<WebWindow*>(self)->tell_page_compositing();
                     }),
                     this);
  }

  if (definition.visible) {
    gtk_widget_show(window_);
  } else {
    // A hidden window still gets its native window, so its page loads and its size and
    // display can be read before it is first shown.
    gtk_widget_realize(window_);
  }
}

WebWindow::~WebWindow() { destroy(); }

void WebWindow::tell_page_compositing() {
  if (!window_) return;
  const bool clear = see_through_ && gdk_screen_is_composited(gtk_widget_get_screen(window_));
  // A fixed script: the page's style sheet does the rest.
  const char* script = clear ? "document.documentElement.classList.remove('opaque-window')"
                             : "document.documentElement.classList.add('opaque-window')";
  webkit_web_view_evaluate_javascript(view_, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void WebWindow::destroy() {
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_.get(), this);
    content_.reset();
  }
  if (painting_) g_cancellable_cancel(painting_.get());
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  // The view goes with whichever window holds it.
  if (off_screen_) gtk_widget_destroy(std::exchange(off_screen_, nullptr));
  if (window_) {
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(std::exchange(window_, nullptr));
  }
  view_ = nullptr;
}

void WebWindow::set_page_address(std::string address) {
  page_address_ = std::move(address);
  if (page_wanted_) load_page();
}

bool WebWindow::load_page() {
  if (!view_) return false;
  page_wanted_ = true;
  if (page_loading_ || page_address_.empty()) return true;
  page_loading_ = true;
  webkit_web_view_load_uri(view_, page_address_.c_str());
  return true;
}

bool WebWindow::set_background(Rgb colour) {
  if (!view_) return false;
  if (see_through_) return true;
  const GdkRGBA rgba{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &rgba);
  return true;
}

void WebWindow::add_content_filter(WebKitUserContentFilter* filter) {
  if (content_) webkit_user_content_manager_add_filter(content_.get(), filter);
}

// A crashed web process would leave the window blank for the rest of the run; the host
// decides how often it is worth loading the page again.
gboolean WebWindow::on_web_process_terminated(WebKitWebView* view,
                                              WebKitWebProcessTerminationReason reason,
                                              gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;
  auto* window = static_cast<WebWindow*>(self);
  const auto& ended = window->callbacks_.on_web_process_ended;
  if (!ended || ended(window->label_)) webkit_web_view_reload(view);
  return FALSE;
}

bool WebWindow::first_view_drawn() {
  if (!view_) return false;
  if (!off_screen_ || painting_) return true;
  painting_ = ObjectRef<GCancellable>::adopt(g_cancellable_new());
  // The page has drawn; the engine paints it at the next frame, and two frames later that
  // painting is surely done. Asked in a world of its own, out of the page's reach.
  webkit_web_view_call_async_javascript_function(
      view_,
      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));", -1,
      nullptr, "off-screen-painting", nullptr, painting_.get(), on_painted_off_screen, this);
  return true;
}

void WebWindow::on_painted_off_screen(GObject* view, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                          result, error.out());
  if (value) g_object_unref(value);
  // Cancelled: the window has gone, and `self` with it.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // Any other failure (the page went away meanwhile) leaves nothing to wait for either.
  static_cast<WebWindow*>(self)->bring_view_home();
}

void WebWindow::bring_view_home() {
  if (!off_screen_ || !window_ || !view_) return;
  // Held across the move: leaving its container would otherwise destroy it.
  g_object_ref(view_);
  gtk_container_remove(GTK_CONTAINER(off_screen_), GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_object_unref(view_);
  gtk_widget_destroy(std::exchange(off_screen_, nullptr));
}

bool WebWindow::show() {
  if (!window_) return false;
  bring_view_home();
  gtk_widget_show(window_);
  if (GdkWindow* native = gtk_widget_get_window(window_)) gdk_window_raise(native);
  return true;
}

bool WebWindow::show_behind() {
  if (!window_) return false;
  bring_view_home();
  // Read when the window maps, which for a realized window happens within the show.
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
  gtk_widget_show(window_);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), TRUE);
  return true;
}

bool WebWindow::hide() {
  if (!window_) return false;
  gtk_widget_hide(window_);
  return true;
}

bool WebWindow::focus() {
  if (!window_ || !gtk_widget_get_visible(window_)) return false;
  GdkWindow* native = gtk_widget_get_window(window_);
  if (native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED)) return false;
  gtk_window_present_with_time(GTK_WINDOW(window_), gtk_get_current_event_time());
  return true;
}

std::optional<bool> WebWindow::is_visible() const {
  if (!window_) return std::nullopt;
  return gtk_widget_get_visible(window_) != FALSE;
}

std::optional<double> WebWindow::scale_factor() const {
  if (!window_) return std::nullopt;
  return static_cast<double>(gtk_widget_get_scale_factor(window_));
}

std::optional<Size> WebWindow::outer_size() const {
  if (!window_) return std::nullopt;
  const int scale = gtk_widget_get_scale_factor(window_);
  int width = 0, height = 0;
  GdkWindow* native = gtk_widget_get_window(window_);
  if (native && gtk_widget_get_mapped(window_)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    width = frame.width;
    height = frame.height;
  } else {
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  return Size{static_cast<std::uint32_t>(width * scale),
              static_cast<std::uint32_t>(height * scale)};
}

std::optional<std::optional<Monitor>> WebWindow::current_monitor() const {
  if (!window_) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* native = gtk_widget_get_window(window_);
  GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (!monitor) return std::optional<Monitor>{};
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return std::optional<Monitor>{
      Monitor{.position = {geometry.x * scale, geometry.y * scale},
              .size = {static_cast<std::uint32_t>(std::max(0, geometry.width * scale)),
                       static_cast<std::uint32_t>(std::max(0, geometry.height * scale))}}};
}

bool WebWindow::set_outer_position(Position physical) {
  if (!window_) return false;
  const double scale = std::max(1, gtk_widget_get_scale_factor(window_));
  const GdkPoint place{static_cast<gint>(std::lround(physical.x / scale)),
                       static_cast<gint>(std::lround(physical.y / scale))};
  gtk_window_move(GTK_WINDOW(window_), place.x, place.y);
  if (!gtk_widget_get_mapped(window_)) place_on_map_ = place;
  return true;
}

// A window shown soon after it was hidden has come up where it last was, not at the place
// asked for while it was hidden (seen under openbox, now and then). Asked again once the window
// manager has mapped it, the new place wins.
gboolean WebWindow::on_map_event(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (auto place = std::exchange(window->place_on_map_, std::nullopt)) {
    gtk_window_move(GTK_WINDOW(widget), place->x, place->y);
  }
  return FALSE;
}

bool WebWindow::deliver_event(std::string_view name, const nlohmann::json& payload) {
  if (!view_) return false;
  const std::string script = common::page_event_script(name, payload);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  bool prevented = false;
  WindowEvent event{.kind = WindowEventKind::CloseRequested,
                    .prevent_close = [&prevented] { prevented = true; }};
  window->callbacks_.on_event(window->label_, event);
  return prevented ? TRUE : FALSE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  WindowEvent event{.kind = WindowEventKind::Focused, .focused = true};
  window->callbacks_.on_event(window->label_, event);
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  WindowEvent event{.kind = WindowEventKind::Focused, .focused = false};
  window->callbacks_.on_event(window->label_, event);
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->window_ = nullptr;
  // A view still off screen has no window left to go to.
  if (window->painting_) g_cancellable_cancel(window->painting_.get());
  if (window->off_screen_) gtk_widget_destroy(std::exchange(window->off_screen_, nullptr));
  window->view_ = nullptr;
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->callbacks_.on_message(window->label_, window->view_, value, reply);
  return TRUE;
}

}  // namespace norva::shell::gtk
