// The web-view shell: the port through which the host's own logic (src/lib) drives the
// platform. One backend per platform lives in a folder beside this file (gtk/); the helpers
// backends share are in common/. Nothing here names the product: its identity, windows and
// page come in through Options.
//
// What a backend must do (a second one, for macOS say, starts here):
// - Offer one entry point that takes Hooks and Options and runs the event loop (GTK's:
//   gtk/application.h). One instance runs per Options::app_id: a second start asks the first
//   to come forward (Hooks::reopen) and ends.
// - Call Hooks::prepare_data before its web engine opens the data folder; then create the
//   windows of Options::windows in order, each a web view of its page under
//   Options::page_origin (served from Options::assets under a scheme of its own), and call
//   Hooks::setup once the event loop runs.
// - Carry the page's calls to Hooks::command from the page origin's main frame only, and
//   events back (Window::deliver_event). common/ holds all of it but the engine's own calls:
//   page_guard (content rules, bridge scripts), dispatch (sender check, message, answer),
//   page_event, assets.
// - Show the tray item: always an icon, in the panel's own colours (TrayIcon, TrayPicture),
//   with the text, menu and clicks the host gives it.
// - Tell the host what the platform tells it: Hooks::window_event, terminate and
//   web_process_ended.
// - Implement every pure virtual member below. A member with a body is optional: its default
//   is what a backend without the feature does, and the program still works, less smoothly
//   or without that feature, as its comment says. WindowDefinition's hints may be ignored,
//   and TrayIcon's symbolic form serves only panels that load icons by name.
// A backend includes only this file, common/ and its platform's libraries: never src/lib
// (its include path does not hold it; host/CMakeLists.txt).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norva::shell {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A display's frame in physical pixels.
struct Monitor {
  Position position;
  Size size;
};

// RGBA pixels, row-major, 4 bytes per pixel, straight alpha.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Image&) const = default;
};

// A colour, 8 bits per channel.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// An error the host can show or return.
struct Error {
  std::string message;
};

// --- windows -------------------------------------------------------------------------------

// Every window operation answers whether it worked; callers in src/lib ignore failures where
// the behaviour says so.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;
  virtual bool show() = 0;
  virtual bool hide() = 0;
  virtual bool focus() = 0;
  virtual std::optional<bool> is_visible() const = 0;
  virtual std::optional<double> scale_factor() const = 0;
  virtual std::optional<Size> outer_size() const = 0;  // physical pixels
  // nullopt: the question failed; an engaged empty optional: no display.
  virtual std::optional<std::optional<Monitor>> current_monitor() const = 0;
  virtual bool set_outer_position(Position physical) = 0;
  // Dispatches `new CustomEvent(name, {detail: payload})` on the page's `window`. An event sent
  // before the page has loaded its script is lost; false when it cannot be sent at all.
  virtual bool deliver_event(std::string_view name, const nlohmann::json& payload) = 0;

  // Optional.
  // Shows the window without taking the focus from the window that has it. Without it, the
  // window takes the focus (and a popup that hides when it loses the focus goes).
  virtual bool show_behind() { return show(); }
  // Starts loading the window's page if nothing has asked for it yet (see
  // WindowDefinition::load_at_start); later calls do nothing. Without it, every page loads at
  // start.
  virtual bool load_page() { return true; }
  // What the window shows where its page has not drawn (while it first appears, or grows);
  // a see-through window stays clear. Without it, the engine's own background shows there.
  virtual bool set_background(Rgb colour) {
    (void)colour;
    return true;
  }
  // The page has drawn its first view (see WindowDefinition::drawn_while_hidden); later calls
  // do nothing.
  virtual bool first_view_drawn() { return true; }
};

// How a window looks and what it loads; the texts are constants that outlive the shell.
struct WindowDefinition {
  std::string_view label;
  std::string_view page;  // relative to the page origin, e.g. "index.html?mode=popup"
  std::string_view title;
  std::uint32_t width;  // logical points
  std::uint32_t height;
  bool resizable;
  bool visible;
  bool decorations;
  bool transparent;
  bool always_on_top;
  bool skip_taskbar;

  // Hints: what the host knows of the window's use, for a backend that can make use of it.
  // Opens at the tray item: while it shows, the item's tooltip is withheld, as it would
  // cover the window.
  bool opens_at_tray = false;
  // False: the page may wait for the window's first load_page().
  bool load_at_start = true;
  // Hidden at start, and its first show must be quick: a backend whose engine draws a page
  // slowly the first time may draw it once off screen until Window::first_view_drawn().
  bool drawn_while_hidden = false;
};

enum class WindowEventKind { CloseRequested, Focused };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Focused;
  bool focused = false;  // for Focused: the new focus state
  // For CloseRequested: call to keep the window open.
  std::function<void()> prevent_close;
};

// --- tray item -----------------------------------------------------------------------------

// The tray item's one icon. Panels draw it in their own foreground colour from the alpha
// channel, whatever colour the pixels have.
struct TrayIcon {
  Image pixels;
  // The same drawing as an SVG in the symbolic-icon colour #2e3436, for panels that load
  // icons by name and recolour them; both empty: none.
  std::string symbolic_name;
  std::string symbolic_svg;
};

struct MenuEntry {
  std::string id;
  std::string text;
  bool enabled = true;
  // Set for a check item: asked for its state whenever the menu opens or an entry is chosen.
  std::function<bool()> checked;
};

// Rectangle of the tray icon on screen. `physical` says whether the numbers are physical
// pixels (true) or logical points (false).
struct IconRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool physical = true;
};

enum class MouseButton { Left, Right, Middle };

// A mouse button released over the tray item (the secondary button also opens the menu).
struct TrayClick {
  MouseButton button = MouseButton::Left;
  IconRect rect;
};

// A picture the panel finishes in its own colours: `shape` is drawn in the panel's foreground
// colour from its alpha channel (as TrayIcon::pixels), over `backdrop`, drawn as it is. Both
// are squares of one side, which the backend scales to the sizes the panel asks for.
struct TrayPicture {
  Image shape;
  Image backdrop;  // 0 x 0: nothing under the shape
  bool operator==(const TrayPicture&) const = default;
};

// What the tray item shows, decided by the host: sent whole whenever a part of it changes
// (every second while a timer runs), so a backend redraws only what differs.
struct TrayState {
  // Beside the icon, or as its tooltip where the panel has no room for text; empty: none.
  // Shown as it is: the host has made it safe for panels and bounded its length.
  std::string text;
  // Shown instead of the item's own icon (TrayItemSpec::icon); nullopt: the item's own.
  std::optional<TrayPicture> picture;
  bool operator==(const TrayState&) const = default;
};

// The tray item shows an icon, always: panels that cannot show text would otherwise show
// nothing at all.
class TrayItem {
 public:
  virtual ~TrayItem() = default;
  virtual std::string_view id() const = 0;
  virtual bool set_state(const TrayState& state) = 0;
};

struct TrayItemSpec {
  std::string id;
  std::vector<MenuEntry> menu;  // opens on the secondary button
  std::optional<TrayIcon> icon;
  std::function<void(std::string_view entry_id)> on_menu;
  std::function<void(const TrayClick&)> on_click;
};

// --- time away ------------------------------------------------------------------------------

// One moment on three clocks: the wall clock, a clock that stands still while the computer
// sleeps (as the session's idle times do), and one that runs on through a sleep. Neither of
// the last two moves when the wall clock is set or stepped.
struct Instant {
  std::int64_t wall_ms = 0;  // since the Unix epoch
  std::int64_t monotonic_ms = 0;
  std::int64_t boot_ms = 0;  // counts the time asleep too
};

// Milliseconds since the session's last keyboard or pointer input; nullopt: the session gives
// no idle time, or the question failed.
using IdleTime = std::optional<std::uint64_t>;

// What the backend reports, always on its main thread. Each change comes with the moment it
// happened and the idle time read at that moment.
struct AwayEvents {
  std::function<void(Instant)> tick;                            // the repeating timer fired
  std::function<void(bool sleeping, Instant, IdleTime)> sleep;  // before suspend / after resume
  std::function<void(bool locked, Instant, IdleTime)> lock;     // screen locked / unlocked
};

// Readings only: whether the user is away is for the host's logic to decide.
class AwaySource {
 public:
  virtual ~AwaySource() = default;
  virtual Instant now() const = 0;
  // Answers once, on the main thread; possibly before returning.
  virtual void query_idle(std::function<void(IdleTime, Instant)> answer) = 0;
  // Whether the system's sleep signals reach the program; false: only the two monotonic
  // clocks drifting apart can tell that the computer slept.
  virtual bool sleep_signals() const = 0;
  // The `tick` timer; zero stops it.
  virtual void set_tick_period(std::chrono::milliseconds period) = 0;
};

// --- file dialogs --------------------------------------------------------------------------

enum class FileDialogKind { Save, Open, Folder };

// The desktop's own dialog for one file, with one filter.
struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string parent;  // label of the window the dialog belongs to
  std::string title;
  std::string suggested_name;  // Save: the name the dialog proposes
  std::string filter_name;
  std::vector<std::string> mime_types;
  std::vector<std::string> patterns;  // "*.json"
};

struct DialogCancelled {};
// The chosen file's (or, for Folder, folder's) path, the user's cancel, or why the dialog could
// not answer.
using FileDialogAnswer = std::variant<std::string, DialogCancelled, Error>;

// --- watching a folder ----------------------------------------------------------------------

// Stops watching when destroyed.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
};

// --- alerts --------------------------------------------------------------------------------

struct AlertAction {
  std::string id;
  std::string text;
};

// A native message over the program's windows, for what the page cannot say itself.
struct Alert {
  std::string title;
  std::string detail;
  std::vector<AlertAction> actions;  // buttons in this order; the last is the default
  // Once, with the chosen action's id, or "" when the alert was closed without a choice.
  std::function<void(std::string_view action_id)> on_action;
};

// --- keys for the whole desktop --------------------------------------------------------------

// A key the program takes from every other program while it runs, written as GTK writes
// accelerators ("<Super><Alt>t"); a press calls back with `action`.
struct GlobalKey {
  std::string action;
  std::string accelerator;
};

enum class KeyGrab {
  Grabbed,
  Taken,    // another program holds it
  Unknown,  // no such key on this keyboard
};

// --- the shell as the host's logic sees it -------------------------------------------------

class Shell {
 public:
  virtual ~Shell() = default;
  virtual Window* window(std::string_view label) = 0;  // nullptr when missing
  virtual TrayItem* tray(std::string_view id) = 0;     // nullptr when missing
  virtual std::optional<Error> create_tray(TrayItemSpec item_spec) = 0;
  // Ask the event loop to end with `status`; false when it cannot be asked.
  virtual bool request_exit(int status) = 0;
  // Clean up and end the process at once.
  [[noreturn]] virtual void exit_now(int status) = 0;
  // Shows a modal file dialog; `done` is called once, on the main thread, after this call has
  // returned. A save dialog asks before it lets the user pick a file that exists.
  virtual void choose_file(FileDialogRequest request,
                           std::function<void(FileDialogAnswer)> done) = 0;
  // Shows `alert` without waiting for an answer; false when it cannot be shown.
  virtual bool show_alert(Alert alert) = 0;
  // Replaces this process with a fresh start of the program; returns only when it cannot.
  virtual Error restart() = 0;
  // Calls `run` once on the main thread after `delay`, unless the shell has ended by then.
  virtual void after(std::chrono::milliseconds delay, std::function<void()> run) = 0;

  // Optional.
  // Starts reporting time-away readings to `events` until the shell ends; nullptr when the
  // backend has none (nothing is then noticed of time away). The shell owns the source.
  virtual AwaySource* watch_away(AwayEvents events) {
    (void)events;
    return nullptr;
  }
  // Calls `changed` on the main thread soon after a file in `folder` or in one of its direct
  // subfolders is created, changed, moved or deleted (a burst of changes is told once), and not
  // at all while nothing changes. The folder need not exist yet. nullptr when the backend cannot
  // watch it (the host is then not told of changes there).
  virtual std::unique_ptr<FolderWatch> watch_folder(const std::string& folder,
                                                    std::function<void()> changed) {
    (void)folder;
    (void)changed;
    return nullptr;
  }
  // Replaces the read-only state other programs read (RemoteClient::state) and tells those
  // that follow it (RemoteClient::follow). Without it, other programs see no state.
  virtual bool publish_state(const nlohmann::json& state) {
    (void)state;
    return false;
  }
  // Shows a passing message from the program in the desktop's notifications, taking no focus;
  // false when it cannot be shown (the caller then says it elsewhere).
  virtual bool notify(const std::string& title, const std::string& body) {
    (void)title;
    (void)body;
    return false;
  }
  // Replaces the keys taken for the whole desktop with `keys` (empty: none), calling `pressed`
  // on the main thread with a key's action each time it is pressed; how each grab went, in the
  // order of `keys`. nullopt when the display offers no such keys (Wayland): none are taken.
  virtual std::optional<std::vector<KeyGrab>> set_global_keys(
      const std::vector<GlobalKey>& keys, std::function<void(const std::string& action)> pressed) {
    (void)keys;
    (void)pressed;
    return std::nullopt;
  }
  // Whether a tray host (a panel that shows tray items) was there when the tray item was
  // made; nullopt: the backend cannot tell, and the host takes it that one is.
  virtual std::optional<bool> tray_host_present() const { return std::nullopt; }
};

// --- native commands -----------------------------------------------------------------------

// The name is not one of the host's: the bridge answers with its own not-found error.
struct NotHandled {};
// The call was refused or failed; the text goes back to the page.
struct CommandError {
  std::string message;
};
using Answer = std::variant<nlohmann::json, CommandError>;
// Answers one call, once; later calls are ignored. Safe to keep and to call from any thread
// (the backend answers on its main thread). A reply dropped unanswered answers an error.
using Reply = std::function<void(Answer)>;
// The command answers later: the shell hands `start` the call's reply, which the command
// keeps until it has its answer (a file dialog, for example).
struct Later {
  std::function<void(Reply)> start;
};
using CommandResult = std::variant<NotHandled, nlohmann::json, CommandError, Later>;

// --- other programs ------------------------------------------------------------------------

// An action another program (a command line, a bar, a key binding) asks of the running
// instance, with its arguments; the instance answers it with a JSON value of its own making.
struct RemoteCall {
  std::string action;
  nlohmann::json args = nlohmann::json::object();
};

// An action the backend offers on the desktop's own route for them (GTK applications' actions
// on the session bus), besides RemoteClient::call: fire and forget, no answer.
struct RemoteActionSpec {
  std::string_view name;
  bool takes_text = false;  // one text argument, given to the call as {"name": text}
};

// The other end, in a process of its own that runs no event loop of the shell: how a command
// line reaches the instance of Options::app_id.
class RemoteClient {
 public:
  virtual ~RemoteClient() = default;
  // Whether an instance runs in this session; an Error: no way to ask (no session bus).
  virtual std::variant<bool, Error> running() = 0;
  // Starts the program with `arguments` and waits until its instance runs, at most `wait`.
  virtual std::optional<Error> launch(const std::vector<std::string>& arguments,
                                      std::chrono::milliseconds wait) = 0;
  // Asks the instance to act; its answer, or why none came within `wait`.
  virtual std::variant<nlohmann::json, Error> call(const RemoteCall& call,
                                                   std::chrono::milliseconds wait) = 0;
  // The state the instance publishes (Shell::publish_state).
  virtual std::variant<nlohmann::json, Error> state() = 0;
  // Calls `changed` with the state now and with each new one, nullopt while no instance runs,
  // until `changed` answers false; an Error when it cannot follow at all.
  virtual std::optional<Error> follow(
      std::function<bool(const std::optional<nlohmann::json>&)> changed) = 0;
};

// --- start-up ------------------------------------------------------------------------------

// The host's rules, called by the backend on its main thread.
struct Hooks {
  // Once, when the event loop runs, the windows exist and the pages that load at start are
  // on their way; an error ends the program.
  std::function<std::optional<Error>(Shell&)> setup;
  std::function<void(Shell&, std::string_view label, WindowEvent&)> window_event;
  // `window` is the label of the window whose page called; `args` is the call's argument object
  // (an empty object when the page sent none).
  std::function<CommandResult(Shell&, std::string_view window, std::string_view name,
                              const nlohmann::json& args)>
      command;
  // A second start of the program asked this instance to come forward.
  std::function<void(Shell&)> reopen;
  // Another program asked this instance to act (RemoteCall); `reply` takes the answer, once.
  std::function<void(Shell&, const RemoteCall&, Reply)> remote;
  // The session asked the program to end (SIGTERM, SIGINT).
  std::function<void(Shell&)> terminate;
  // Once, in the instance that runs, before the web views open `data_folder` (where they keep
  // local storage): an error is shown in a dialog and ends the program without the web views
  // touching the folder.
  std::function<std::optional<Error>(const std::string& data_folder)> prepare_data;
  // The web process behind the window `label` ended without being asked to (a crash, the
  // kernel's memory killer). True: load the window's page again; false: leave it blank.
  std::function<bool(Shell&, std::string_view label)> web_process_ended;
};

// One answer to a request under the page origin.
struct PageResponse {
  std::vector<std::uint8_t> body;
  std::string content_type;
};

// Answers a request for `path` (query and fragment included) under the page origin; called on
// the backend's worker threads. nullopt: not found.
using AssetLookup = std::function<std::optional<PageResponse>(std::string_view path)>;

// Who the program is and what it shows. The texts are constants that outlive the shell.
struct Options {
  std::string_view app_id;        // reverse-domain identifier, one running instance per id
  std::string_view product_name;  // in messages and wherever the desktop names the program
  std::string_view version;       // "major.minor.patch"
  // Names the program's folders under the user's data, cache and runtime directories.
  std::string_view folder_name;
  // The page reaches the host as window.webkit.messageHandlers[bridge_name].
  std::string_view bridge_name;
  // "scheme://host[:port]", no trailing slash. Only pages from it may send commands.
  std::string_view page_origin;
  // Serves the page origin from memory under its own scheme; empty: the origin is a server
  // of its own (the development server).
  AssetLookup assets;
  std::vector<WindowDefinition> windows;  // created in this order
  std::optional<Image> window_icon;
  bool developer_tools = false;
  // Show no window at start (a start at login); a later start still goes to `reopen`.
  bool start_hidden = false;
  // Offered to the desktop as the program's actions (see RemoteActionSpec); each goes to
  // Hooks::remote.
  std::vector<RemoteActionSpec> remote_actions;
  // Tests only: let a WebDriver session drive the views.
  bool automation = false;
  // Tests only: answers file dialogs without showing them; nullopt (or unset): show the dialog.
  std::function<std::optional<FileDialogAnswer>(FileDialogKind)> test_file_dialog;
};

}  // namespace norva::shell
