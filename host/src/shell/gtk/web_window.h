// One top-level window holding one web view, made from a window definition.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace norva::shell::gtk {

struct WebWindowCallbacks {
  std::function<void(std::string_view label, WindowEvent& event)> on_event;
  // A command from this window's page; the text is the message as JSON.
  std::function<void(std::string_view label, WebKitWebView* view, JSCValue* message,
                     WebKitScriptMessageReply* reply)>
      on_message;
  // The view's web process ended unasked; true: load the page again.
  std::function<bool(std::string_view label)> on_web_process_ended;
};

struct WebViewOptions {
  WebKitWebContext* context = nullptr;
  WebKitWebView* related = nullptr;  // shares the web process with this view when set
  std::string_view page_origin;      // the only address the view may show
  std::string_view bridge_name;      // window.webkit.messageHandlers[bridge_name]
  bool developer_tools = false;
  bool automation = false;  // let a WebDriver session drive the view (tests only)
};

class WebWindow final : public Window {
 public:
  WebWindow(GtkApplication* app, const WindowDefinition& definition, const WebViewOptions& options,
            WebWindowCallbacks callbacks);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // The page's address, known once no load can escape the content filter: the page loads now
  // if it is wanted (at start, or load_page() came first), otherwise at load_page().
  void set_page_address(std::string address);
  // Applies `filter` to every load of the view from now on.
  void add_content_filter(WebKitUserContentFilter* filter);
  // False once GTK has destroyed the window.
  bool alive() const { return window_ != nullptr; }
  WebKitWebView* view() const { return view_; }
  GtkWidget* widget() const { return window_; }
  GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  void destroy();

  std::string_view label() const override { return label_; }
  bool show() override;
  bool show_behind() override;
  bool hide() override;
  bool focus() override;
  std::optional<bool> is_visible() const override;
  std::optional<double> scale_factor() const override;
  std::optional<Size> outer_size() const override;
  std::optional<std::optional<Monitor>> current_monitor() const override;
  bool set_outer_position(Position physical) override;
  bool deliver_event(std::string_view name, const nlohmann::json& payload) override;
  bool load_page() override;
  bool set_background(Rgb colour) override;
  bool first_view_drawn() override;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer self);
  // Tells a see-through window's page whether it is see-through now (see the constructor).
  void tell_page_compositing();
  // Moves the view from its off-screen window into its own (see first_view_drawn()).
  void bring_view_home();
  static void on_painted_off_screen(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_web_process_terminated(WebKitWebView* view,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);

  std::string label_;
  WebWindowCallbacks callbacks_;
  bool see_through_ = false;  // has the visual for it; the screen must also be composited
  bool page_wanted_ = false;  // loaded at start, or asked for by load_page()
  bool page_loading_ = false;
  std::string page_address_;  // empty until set_page_address
  // A place asked for while hidden, asked for again once the window manager has mapped it.
  std::optional<GdkPoint> place_on_map_;
  // Kept to disconnect from: the view may outlive the window by a little.
  ObjectRef<WebKitUserContentManager> content_;
  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list
  // Where a window drawn while hidden has its view until the page's first view is painted;
  // owned by GTK's toplevel list too.
  GtkWidget* off_screen_ = nullptr;
  // Cancels the wait for that painting when the window goes first.
  ObjectRef<GCancellable> painting_;
  WebKitWebView* view_ = nullptr;  // owned by window_, or by off_screen_ until it goes
};

}  // namespace norva::shell::gtk
