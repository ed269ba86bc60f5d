// A shell that records what the host asks of it, for tests of src/lib.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace norva::fakes {

// Operations that return bool end in record(), which appends to a log shared with the owning shell
// and then answers !fail. Setters change their field only while `fail` is false, so a failed
// operation is logged but leaves the old state in place. For a window labelled "main", a failing
// show() adds "main.show", returns false and leaves `visible` as it was.
class FakeWindow final : public shell::Window {
 public:
  FakeWindow(std::string label, std::vector<std::string>& log)
      : label_(std::move(label)), log_(log) {}
  std::string_view label() const override { return label_; }
  bool show() override {
    if (!fail) visible = true;
    return record("show");
  }
  bool show_behind() override {
    if (!fail) visible = true;
    return record("show_behind");
  }
  bool hide() override {
    if (!fail) visible = false;
    return record("hide");
  }
  bool focus() override { return record("focus"); }
  // An unreadable visibility is nullopt, which a caller must be able to tell from a plain
  // "hidden".
  std::optional<bool> is_visible() const override {
    if (visibility_unreadable) return std::nullopt;
    return visible;
  }
  std::optional<double> scale_factor() const override { return scale; }
  std::optional<shell::Size> outer_size() const override { return size; }
  std::optional<std::optional<shell::Monitor>> current_monitor() const override { return monitor; }
  bool set_outer_position(shell::Position p) override {
    if (!fail) position = p;
    return record("move");
  }
  bool deliver_event(std::string_view name, const nlohmann::json& payload) override {
    // Unlike the setters, this keeps the event even when `fail` is set. The log entry says only
    // "event", so the name and payload have to be looked up here.
    events.emplace_back(std::string(name), payload);
    return record("event");
  }
  bool load_page() override { return record("load_page"); }
  bool first_view_drawn() override { return record("first_view_drawn"); }
  bool set_background(shell::Rgb colour) override {
    if (!fail) background = colour;
    return record("background");
  }

  bool visible = false;
  bool visibility_unreadable = false;
  // nullopt: the read fails.
  std::optional<double> scale = 1.0;
  std::optional<shell::Size> size = shell::Size{320, 400};
  // The outer optional is the read, the inner one its result. Assigning std::nullopt empties the
  // outer one, a failed read; assigning an empty std::optional<shell::Monitor> makes a read that
  // worked and found no monitor.
  std::optional<std::optional<shell::Monitor>> monitor =
      std::optional<shell::Monitor>{shell::Monitor{{0, 0}, {1920, 1080}}};
  std::optional<shell::Position> position;                     // where the window was last moved
  std::vector<std::pair<std::string, nlohmann::json>> events;  // delivered to the page
  std::optional<shell::Rgb> background;
  bool fail = false;  // every operation reports failure (after being recorded)

 private:
  bool record(const char* what) {
    log_.push_back(label_ + "." + what);
    return !fail;
  }
  std::string label_;
  // Held by reference, so the log must outlive the window. FakeShell declares `log` ahead of
  // `windows_` and `tray_`, and members are destroyed in reverse order.
  std::vector<std::string>& log_;
};

class FakeTray final : public shell::TrayItem {
 public:
  explicit FakeTray(std::vector<std::string>& log) : log_(log) {}
  std::string_view id() const override { return "main-tray"; }
  // Only the text reaches the log; the rest of the state is kept in `state`, where the next call
  // overwrites it.
  bool set_state(const shell::TrayState& s) override {
    log_.push_back("tray.title(" + s.text + ")");
    title = s.text;
    state = s;
    return true;
  }
  std::string title;
  shell::TrayState state;

 private:
  std::vector<std::string>& log_;
};

class FakeShell final : public shell::Shell {
 public:
  // Adding a label a second time destroys the earlier window, and references to it dangle. Adding
  // other labels moves nothing, because the map holds pointers.
  FakeWindow& add_window(const std::string& label) {
    auto& w = windows_[label];
    w = std::make_unique<FakeWindow>(label, log);
    return *w;
  }
  FakeTray& add_tray() {
    tray_ = std::make_unique<FakeTray>(log);
    return *tray_;
  }

  shell::Window* window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }
  // Finds a tray only after add_tray(); create_tray() records its spec but makes no item to be
  // found here.
  shell::TrayItem* tray(std::string_view id) override {
    return tray_ && tray_->id() == id ? tray_.get() : nullptr;
  }
  // nullopt means success. The spec is kept even when `tray_error` makes the call fail.
  std::optional<shell::Error> create_tray(shell::TrayItemSpec item_spec) override {
    log.push_back("create_tray");
    created_spec = std::move(item_spec);
    return tray_error;
  }
  // The status is stored whether or not the exit is accepted, so a set `exit_status` alone doesn't
  // show that the exit went ahead.
  bool request_exit(int status) override {
    log.push_back("exit(" + std::to_string(status) + ")");
    exit_status = status;
    return exit_accepted;
  }
  // A [[noreturn]] function may not come back to its caller, so it throws; a test catches ExitNow
  // and reads the status. Nothing is logged.
  [[noreturn]] void exit_now(int status) override { throw ExitNow{status}; }
  // Keeps the dialog's callback for the test to answer.
  void choose_file(shell::FileDialogRequest request,
                   std::function<void(shell::FileDialogAnswer)> done) override {
    log.push_back("choose_file");
    dialogs.push_back({std::move(request), std::move(done)});
  }
  bool show_alert(shell::Alert alert) override {
    log.push_back("alert(" + alert.title + ")");
    alerts.push_back(std::move(alert));
    return true;
  }
  shell::Error restart() override {
    log.push_back("restart");
    return restart_error;
  }
  // Kept for the test to run: time stands still here.
  void after(std::chrono::milliseconds delay, std::function<void()> run) override {
    // The delay survives only in this log entry, as in "after(250 ms)"; `timers` holds the bare
    // callbacks.
    log.push_back("after(" + std::to_string(delay.count()) + " ms)");
    timers.push_back(std::move(run));
  }

  // Kept for the test to tell of a change; `stopped` once the host lets the watch go.
  struct Watched {
    std::string folder;
    std::function<void()> changed;
    bool stopped = false;
  };
  // The record is shared between `watches` and the returned handle. Destroying the handle sets
  // `stopped`, and the test can still read the record afterwards because `watches` keeps it alive.
  std::unique_ptr<shell::FolderWatch> watch_folder(const std::string& folder,
                                                   std::function<void()> changed) override {
    log.push_back("watch(" + folder + ")");
    struct Watch final : shell::FolderWatch {
      explicit Watch(std::shared_ptr<Watched> w) : watched(std::move(w)) {}
      ~Watch() override { watched->stopped = true; }
      std::shared_ptr<Watched> watched;
    };
    watches.push_back(std::make_shared<Watched>(Watched{folder, std::move(changed)}));
    return std::make_unique<Watch>(watches.back());
  }
  std::vector<std::shared_ptr<Watched>> watches;  // oldest first

  // Neither this nor notify() writes to `log`, so their order relative to logged operations can't
  // be read back.
  bool publish_state(const nlohmann::json& state) override {
    published.push_back(state);
    return true;
  }
  std::optional<bool> tray_host_present() const override { return tray_host; }
  bool notify(const std::string& title, const std::string& body) override {
    notices.push_back(title + ": " + body);
    return true;
  }
  // Answers one grab per key, in the order given. With two keys and `taken_key` equal to the
  // second's accelerator, the result is Grabbed, Taken, while `grabbed` still lists both. When
  // global keys are unavailable it returns early and leaves `grabbed` and `press` from an earlier
  // call untouched.
  std::optional<std::vector<shell::KeyGrab>> set_global_keys(
      const std::vector<shell::GlobalKey>& keys,
      std::function<void(const std::string&)> pressed) override {
    if (!global_keys_available) return std::nullopt;
    grabbed = keys;
    press = std::move(pressed);
    std::vector<shell::KeyGrab> grabs;
    for (const auto& key : keys) {
      grabs.push_back(key.accelerator == taken_key ? shell::KeyGrab::Taken
                                                   : shell::KeyGrab::Grabbed);
    }
    return grabs;
  }
  bool global_keys_available = true;
  std::string taken_key;                          // another program holds this accelerator
  std::vector<shell::GlobalKey> grabbed;          // the last set_global_keys
  std::function<void(const std::string&)> press;  // presses one of them
  std::vector<std::string> notices;               // notify calls, oldest first
  std::vector<nlohmann::json> published;          // publish_state calls, oldest first
  std::optional<bool> tray_host;                  // nullopt: the backend cannot tell

  struct ExitNow {
    int status;
  };

  // One sequence for the shell, its windows and its tray, so a test can check order across them.
  std::vector<std::string> log;
  std::optional<int> exit_status;
  bool exit_accepted = true;
  std::optional<shell::Error> tray_error;
  std::optional<shell::TrayItemSpec> created_spec;
  struct Dialog {
    shell::FileDialogRequest request;
    std::function<void(shell::FileDialogAnswer)> done;
  };
  std::vector<Dialog> dialogs;
  std::vector<shell::Alert> alerts;           // shown, oldest first
  std::vector<std::function<void()>> timers;  // after() calls, oldest first
  shell::Error restart_error{"restart is not possible here"};

 private:
  std::map<std::string, std::unique_ptr<FakeWindow>> windows_;
  std::unique_ptr<FakeTray> tray_;
};

}  // namespace norva::fakes
