#include "shell/gtk/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/common/bridge_message.h"
#include "shell/common/dispatch.h"
#include "shell/gtk/away_source.h"
#include "shell/gtk/content_filter.h"
#include "shell/gtk/data_folder.h"
#include "shell/gtk/fatal_error.h"
#include "shell/gtk/file_dialog.h"
#include "shell/gtk/folder_watch.h"
#include "shell/gtk/global_keys.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/instance_lock.h"
#include "shell/gtk/native_dialogs.h"
#include "shell/gtk/page_server.h"
#include "shell/gtk/pixbuf.h"
#include "shell/gtk/remote_bus.h"
#include "shell/gtk/restart.h"
#include "shell/gtk/tray/tray_backend.h"
#include "shell/gtk/tray/tray_host_probe.h"
#include "shell/gtk/web_window.h"

namespace norva::shell::gtk {
namespace {

// One command call's answer, given once, on the main thread. A call left unanswered is
// answered with an error when its last Reply goes, so the page's promise always settles.
class PendingReply {
 public:
  // `context`: the message's script context, in which the answer's value is made.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(ObjectRef<JSCContext>::retain(context)) {}
  ~PendingReply() {
    if (reply_) send(CommandError{"the command ended without an answer"});
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(Answer answer) {
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    if (!reply) return;  // answered already
    if (auto* error = std::get_if<CommandError>(&answer)) {
      webkit_script_message_reply_return_error_message(reply, error->message.c_str());
    } else {
      // The answer goes back as a value of the page's own, parsed from its JSON text.
      const std::string text = std::get<nlohmann::json>(answer).dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace);
      auto value = ObjectRef<JSCValue>::adopt(
          context_ ? jsc_value_new_from_json(context_.get(), text.c_str()) : nullptr);
      if (value) {
        webkit_script_message_reply_return_value(reply, value.get());
      } else {
        webkit_script_message_reply_return_error_message(reply, "the answer cannot be sent");
      }
    }
    webkit_script_message_reply_unref(reply);
  }

 private:
  WebKitScriptMessageReply* reply_;
  ObjectRef<JSCContext> context_;
};

// A Reply for the hook: callable from any thread, it hands the answer to the main loop.
// Runs `run` on the main thread: at once when called there, else queued to its loop. Never
// with the main context acquired by another thread: once the loop has ended (the program is
// quitting) a queued call just does not run, rather than run on a worker and touch WebKit there.
void on_main_thread(GSourceFunc run, gpointer data) {
  if (g_main_context_is_owner(g_main_context_default())) {
    run(data);
  } else {
    g_idle_add(run, data);
  }
}

Reply make_reply(WebKitScriptMessageReply* webkit_reply, JSCValue* message) {
  std::shared_ptr<PendingReply> pending(
      new PendingReply(webkit_reply, jsc_value_get_context(message)), [](PendingReply* p) {
        // The last copy may go on another thread; WebKit is touched on the main thread only.
        on_main_thread(
            +[](gpointer data) {
              delete static_cast<PendingReply*>(data);
              return G_SOURCE_REMOVE;
            },
            p);
      });
  return [pending](Answer answer) {
    struct Delivery {
      std::shared_ptr<PendingReply> pending;
      Answer answer;
    };
    on_main_thread(
        +[](gpointer data) {
          std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
          delivery->pending->send(std::move(delivery->answer));
          return G_SOURCE_REMOVE;
        },
        new Delivery{pending, std::move(answer)});
  };
}

// The window icon travels in the executable, so the windows have it where the program is
// not installed too.
void set_default_window_icon(const std::optional<Image>& icon) {
  if (icon) gtk_window_set_default_icon(to_pixbuf(*icon).get());
}

class GtkShell final : public Shell {
 public:
  GtkShell(const Hooks& hooks, const Options& options) : hooks_(hooks), options_(options) {
    const std::string id(options.app_id);
    app_ = ObjectRef<GtkApplication>::adopt(
        gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(app_.get(), "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(app_.get(), "shutdown", G_CALLBACK(on_shutdown), this);
  }

  int run(const char* program) {
    // The program takes no options of its own: GApplication sees only the program name.
    char* argv[] = {const_cast<char*>(program), nullptr};
    // Taken before the web context exists: two copies would write the same storage.
    auto lock = take_instance_lock(options_.folder_name);
    if (auto* error = std::get_if<Error>(&lock)) {
      std::fprintf(stderr, "%.*s: running without the single-instance lock: %s\n",
                   static_cast<int>(options_.product_name.size()), options_.product_name.data(),
                   error->message.c_str());
    }
    if (auto* held = std::get_if<InstanceLock>(&lock)) lock_ = held->fd;
    GErrorPtr failure;
    if (std::holds_alternative<HeldElsewhere>(lock)) {
      // A hidden start (at login) where the program already runs has nothing to add: bringing
      // the first copy forward would show its window at login.
      if (options_.start_hidden) return EXIT_SUCCESS;
      // Registering without a bus makes this copy primary and starts it: it must not start.
      standing_aside_ = true;
      // Another copy runs: when it owns the bus name too, activating it shows its window;
      // without a bus the user learns it here.
      const bool reached =
          g_application_register(G_APPLICATION(app_.get()), nullptr, failure.out()) &&
          g_application_get_is_remote(G_APPLICATION(app_.get()));
      if (reached) {
        // Sends the activation and waits until it has left.
        g_application_run(G_APPLICATION(app_.get()), 1, argv);
      } else {
        set_default_window_icon(options_.window_icon);
        show_already_running(options_.product_name);
      }
      return EXIT_SUCCESS;
    }
    export_remote();
    if (!g_application_register(G_APPLICATION(app_.get()), nullptr, failure.out())) {
      std::fprintf(stderr, "%.*s: the application cannot be run: %s\n",
                   static_cast<int>(options_.product_name.size()), options_.product_name.data(),
                   failure->message);
      return EXIT_FAILURE;
    }
    // A hidden start where the program already runs has nothing to add: asking the first instance
    // to come forward would show its window at login.
    if (options_.start_hidden && g_application_get_is_remote(G_APPLICATION(app_.get()))) {
      return EXIT_SUCCESS;
    }
    const int status = g_application_run(G_APPLICATION(app_.get()), 1, argv);
    return exit_status_.value_or(status);
  }

  Window* window(std::string_view label) override {
    for (auto& w : windows_) {
      if (w->alive() && w->label() == label) return w.get();
    }
    return nullptr;
  }

  TrayItem* tray(std::string_view id) override {
    for (auto& item : trays_) {
      if (item->id() == id) return item.get();
    }
    return nullptr;
  }

  std::optional<Error> create_tray(TrayItemSpec item_spec) override {
    auto created = create_tray_item(std::move(item_spec), options_);
    if (auto* error = std::get_if<Error>(&created)) return *error;
    trays_.push_back(std::move(std::get<std::unique_ptr<TrayItem>>(created)));
    return std::nullopt;
  }

  bool request_exit(int status) override {
    if (!running_) return false;
    exit_status_ = status;
    g_application_quit(G_APPLICATION(app_.get()));
    return true;
  }

  [[noreturn]] void exit_now(int status) override {
    teardown();
    std::exit(status);
  }

  AwaySource* watch_away(AwayEvents events) override {
    away_ = create_away_source(std::move(events), options_.product_name);
    return away_.get();
  }

  void choose_file(FileDialogRequest request, std::function<void(FileDialogAnswer)> done) override {
    if (options_.test_file_dialog) {
      if (auto answer = options_.test_file_dialog(request.kind)) {
        answer_file_dialog_later(std::move(done), std::move(*answer));
        return;
      }
    }
    GtkWindow* parent = nullptr;
    for (auto& w : windows_) {
      if (w->alive() && w->label() == request.parent) parent = w->gtk_window();
    }
    show_file_dialog(parent, request, std::move(done));
  }

  std::unique_ptr<FolderWatch> watch_folder(const std::string& folder,
                                            std::function<void()> changed) override {
    return create_folder_watch(folder, std::move(changed));
  }

  bool publish_state(const nlohmann::json& state) override {
    if (!remote_) return false;
    remote_->publish(state);
    return true;
  }

  std::optional<std::vector<KeyGrab>> set_global_keys(
      const std::vector<GlobalKey>& keys,
      std::function<void(const std::string&)> pressed) override {
    if (!running_) return std::nullopt;
    if (!keys_opened_) {
      keys_ = X11GlobalKeys::open();
      keys_opened_ = true;
    }
    if (!keys_) return std::nullopt;
    return keys_->set(keys, std::move(pressed));
  }

  std::optional<bool> tray_host_present() const override {
    if (!tray_host_) tray_host_ = tray_host_on_desktop();
    return tray_host_;
  }

  bool notify(const std::string& title, const std::string& body) override {
    if (!g_application_get_dbus_connection(G_APPLICATION(app_.get()))) return false;
    GNotification* notification = g_notification_new(title.c_str());
    g_notification_set_body(notification, body.c_str());
    g_application_send_notification(G_APPLICATION(app_.get()), "reopen-hint", notification);
    g_object_unref(notification);
    return true;
  }

  bool show_alert(Alert alert) override {
    return show_alert_dialog(std::move(alert), options_.product_name);
  }

  void after(std::chrono::milliseconds delay, std::function<void()> run) override {
    struct Timer {
      GtkShell* shell;
      guint id;
      std::function<void()> run;
    };
    auto* timer = new Timer{this, 0, std::move(run)};
    timer->id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(0, delay.count())),
        +[](gpointer data) -> gboolean {
          auto* fired = static_cast<Timer*>(data);
          fired->shell->timers_.erase(fired->id);
          if (fired->shell->running_) fired->run();
          return G_SOURCE_REMOVE;
        },
        timer, +[](gpointer data) { delete static_cast<Timer*>(data); });
    timers_.insert(timer->id);
  }

  Error restart() override {
    // The views, the web context (and with it WebKit's network process, which writes the
    // page's storage) and the tray's and application's bus names go first, so the new process
    // starts on its own.
    teardown();
    const gint64 settle = g_get_monotonic_time() + 500 * G_TIME_SPAN_MILLISECOND;
    while (g_get_monotonic_time() < settle) g_main_context_iteration(nullptr, FALSE);
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_.get()))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
    }
    // The lock's descriptor closes on exec.
    return replace_process();
  }

 private:
  static void on_startup(GApplication*, gpointer self) { static_cast<GtkShell*>(self)->start(); }

  // Other programs' requests (the command line, bars, the desktop's actions) go to the host's
  // rules. Exported on the session bus before the application takes its name there, so a
  // program that sees the name finds the interface; without a bus there is nothing to reach.
  void export_remote() {
    auto on_call = [this](const RemoteCall& call, Reply reply) {
      if (hooks_.remote && running_) return hooks_.remote(*this, call, std::move(reply));
      reply(CommandError{"Norva is not ready for requests"});
    };
    add_remote_actions(G_APPLICATION(app_.get()), options_.remote_actions, on_call);
    GErrorPtr failure;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, failure.out());
    if (!bus) return;
    remote_ = std::make_unique<RemoteExport>(bus, options_.app_id, on_call);
    g_object_unref(bus);
    if (auto error = remote_->error()) {
      std::fprintf(stderr, "%.*s: other programs cannot reach this one: %s\n",
                   static_cast<int>(options_.product_name.size()), options_.product_name.data(),
                   error->message.c_str());
    }
  }

  static void on_activate(GApplication*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // The first activation is this instance starting; later ones come from a second start.
    if (std::exchange(shell->first_activation_, false)) return;
    if (shell->hooks_.reopen) shell->hooks_.reopen(*shell);
  }

  static void on_shutdown(GApplication*, gpointer self) {
    static_cast<GtkShell*>(self)->teardown();
  }

  static gboolean on_terminate_signal(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (shell->hooks_.terminate) shell->hooks_.terminate(*shell);
    return G_SOURCE_CONTINUE;
  }

  void start() {
    if (standing_aside_) return;
    // Before the signal handlers too: a SIGTERM while the dialog is up just ends the process.
    if (hooks_.prepare_data) {
      if (auto error = hooks_.prepare_data(web_data_folder(options_.folder_name))) {
        refuse_to_start(*error);
      }
    }
    running_ = true;
    // The windows and the tray live until quit, hidden or not.
    g_application_hold(G_APPLICATION(app_.get()));
    g_unix_signal_add(SIGTERM, on_terminate_signal, this);
    g_unix_signal_add(SIGINT, on_terminate_signal, this);

    // No page loads before the filter that keeps it off the network is in place. Asked for
    // first: the store reads it on a thread of its own while the web context and windows are
    // made, and its answer comes once the event loop runs.
    load_content_filter(options_, [this](std::variant<ContentFilterPtr, Error> compiled) {
      if (auto* error = std::get_if<Error>(&compiled)) refuse_to_start(*error);
      if (!running_) return;
      const auto& filter = std::get<ContentFilterPtr>(compiled);
      const std::string origin(options_.page_origin);
      for (std::size_t i = 0; i < windows_.size(); ++i) {
        windows_[i]->add_content_filter(filter.get());
        windows_[i]->set_page_address(origin + "/" + std::string(options_.windows[i].page));
      }
      // The host's set-up (the tray item among it) runs while the web process starts.
      set_up_host();
    });
    set_default_window_icon(options_.window_icon);
    context_ = create_web_context(options_);
    if (options_.automation) enable_automation();

    WebWindowCallbacks callbacks{
        .on_event =
            [this](std::string_view label, WindowEvent& event) {
              if (hooks_.window_event) hooks_.window_event(*this, label, event);
            },
        .on_message = [this](std::string_view, WebKitWebView* view, JSCValue* message,
                             WebKitScriptMessageReply* reply) { dispatch(view, message, reply); },
        .on_web_process_ended =
            [this](std::string_view label) {
              return !hooks_.web_process_ended || hooks_.web_process_ended(*this, label);
            },
    };
    WebKitWebView* first_view = nullptr;
    for (WindowDefinition definition : options_.windows) {
      if (options_.start_hidden) definition.visible = false;
      WebViewOptions view_options{.context = context_.get(),
                                  .related = first_view,
                                  .page_origin = options_.page_origin,
                                  .bridge_name = options_.bridge_name,
                                  .developer_tools = options_.developer_tools,
                                  .automation = options_.automation};
      auto window = std::make_unique<WebWindow>(app_.get(), definition, view_options, callbacks);
      if (!first_view) first_view = window->view();
      if (definition.opens_at_tray) watch_popup(window->widget());
      windows_.push_back(std::move(window));
    }
  }

  // Started from the desktop, a line on stderr is never seen: the user is told in a dialog.
  [[noreturn]] void refuse_to_start(const Error& error) {
    const std::string title = std::string(options_.product_name) + " cannot start";
    std::fprintf(stderr, "%s: %s\n", title.c_str(), error.message.c_str());
    show_fatal_error(title, error.message);
    exit_now(EXIT_FAILURE);
  }

  void set_up_host() {
    if (!hooks_.setup) return;
    if (auto error = hooks_.setup(*this)) {
      std::fprintf(stderr, "%.*s: set-up failed: %s\n",
                   static_cast<int>(options_.product_name.size()), options_.product_name.data(),
                   error->message.c_str());
      exit_now(EXIT_FAILURE);
    }
  }

  // A window that opens at the tray item, where the item's tooltip would cover it.
  void watch_popup(GtkWidget* popup) {
    g_signal_connect(popup, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<GtkShell*>(self)->tell_trays_popup_open(true);
                     }),
                     this);
    g_signal_connect(popup, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<GtkShell*>(self)->tell_trays_popup_open(false);
                     }),
                     this);
  }

  void tell_trays_popup_open(bool open) {
    for (auto& item : trays_) set_tray_popup_open(*item, open);
  }

  void teardown() {
    running_ = false;
    for (guint id : std::exchange(timers_, {})) g_source_remove(id);
    away_.reset();
    keys_.reset();
    trays_.clear();
    for (auto& w : windows_) w->destroy();
    windows_.clear();
    context_.reset();
  }

  std::string label_of(WebKitWebView* view) const {
    for (const auto& w : windows_) {
      if (w->view() == view) return std::string(w->label());
    }
    return {};
  }

  void dispatch(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply) {
    // The bridge exists in the main frame only (main_frame_bridge.h), so the sender is the frame
    // whose address the view shows.
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    GCharPtr json(jsc_value_to_json(message, 0));
    auto dispatched = common::dispatch_message(
        uri ? uri : "", options_.page_origin, json ? json.get() : "",
        [this, label = label_of(view)](std::string_view name, const nlohmann::json& args) {
          return hooks_.command ? hooks_.command(*this, label, name, args)
                                : CommandResult{NotHandled{}};
        });
    if (auto* refused = std::get_if<common::Refused>(&dispatched)) {
      webkit_script_message_reply_return_error_message(reply, refused->message.c_str());
    } else if (auto* answer = std::get_if<nlohmann::json>(&dispatched)) {
      make_reply(reply, message)(std::move(*answer));
    } else {
      // A reply the command drops unanswered answers an error of its own.
      std::get<Later>(dispatched).start(make_reply(reply, message));
    }
  }

  void enable_automation() {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    const std::string name(shell->options_.product_name);
    webkit_application_info_set_name(info, name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    const std::string version(shell->options_.version);
    std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major),
                                        static_cast<guint64>(minor), static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
  }

  // The session drives the first window rather than a new one.
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    for (auto& w : shell->windows_) {
      if (w->alive()) return w->view();
    }
    return nullptr;
  }

  const Hooks& hooks_;
  const Options& options_;
  ObjectRef<GtkApplication> app_;
  ObjectRef<WebKitWebContext> context_;
  std::vector<std::unique_ptr<WebWindow>> windows_;
  std::vector<std::unique_ptr<TrayItem>> trays_;
  std::unique_ptr<AwaySource> away_;
  std::unique_ptr<RemoteExport> remote_;
  std::unique_ptr<X11GlobalKeys> keys_;  // nullptr: not X11, or not asked yet
  bool keys_opened_ = false;
  mutable std::optional<bool> tray_host_;  // read once, at the first question
  std::set<guint> timers_;                 // pending after() calls, removed at teardown
  std::optional<int> exit_status_;
  bool first_activation_ = true;
  bool running_ = false;
  bool standing_aside_ = false;  // another copy holds the lock
  int lock_ = -1;                // the single-instance lock's descriptor, held for the run
};

}  // namespace

int run_application(const Hooks& hooks, const Options& options) {
  // Placing the popup at the tray icon needs window positions, which only X11 gives;
  // on Wayland sessions the program runs through XWayland.
  gdk_set_allowed_backends("x11,*");
  // Without a display GTK would end the process later with a terse warning of its own.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%.*s: the application cannot be run: cannot open the display\n",
                 static_cast<int>(options.product_name.size()), options.product_name.data());
    return EXIT_FAILURE;
  }
  GtkShell shell(hooks, options);
  const std::string program(options.folder_name);
  return shell.run(program.c_str());
}

}  // namespace norva::shell::gtk
