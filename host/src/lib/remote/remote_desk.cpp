/*
 * Requests from other programs are settled in one of two ways. Opening the main window, showing
 * the popup and quitting are done and answered inside on_call. A list action becomes a JSON
 * request with an id, is kept in waiting_ and goes to the main window's page as an event. Its
 * entry leaves waiting_ through page_answered, called with the page's answer or by give_up when
 * the timer fires, so the caller gets one reply whichever comes first.
 */
#include "lib/remote/remote_desk.h"

#include <algorithm>
#include <utility>

#include "lib/config.h"
#include "lib/start/lifecycle.h"
#include "lib/tray/popup_placement.h"

namespace norva {
namespace {

using nlohmann::json;

constexpr std::string_view remote_event = "norva:remote";

json answer(std::string_view outcome, std::string message) {
  return {{"outcome", outcome}, {"message", std::move(message)}};
}

bool is_list_action(std::string_view action) {
  return action == "start" || action == "pause" || action == "toggle" || action == "add" ||
         action == "done";
}

bool takes_name(std::string_view action) {
  return action == "start" || action == "add" || action == "done";
}

// Without a tray icon to open under, the popup opens at the top of the display, centred.
void show_popup(shell::Shell& shell) {
  auto* popup = shell.window(config::popup_window);
  if (!popup) return;
  // A popup already on screen is left alone, so a repeated request does not reach toggle_popup.
  // Visibility that cannot be read counts as not visible.
  if (popup->is_visible().value_or(false)) return;
  shell::IconRect top{.physical = true};
  if (auto monitor = popup->current_monitor(); monitor && *monitor) {
    top.x = (*monitor)->position.x + (*monitor)->size.width / 2.0;
    top.y = (*monitor)->position.y;
  }
  toggle_popup(shell, top);
}

}  // namespace

// The flag is true for exactly the three actions takes_name accepts. A new action needs its entry
// here and its branch in on_call, or it is answered as unknown there.
std::vector<shell::RemoteActionSpec> RemoteDesk::actions() {
  return {{"start", true}, {"pause", false}, {"toggle", false},     {"add", true},
          {"done", true},  {"open", false},  {"show-popup", false}, {"quit", false}};
}

void RemoteDesk::on_call(shell::Shell& shell, const shell::RemoteCall& call, shell::Reply reply) {
  const std::string& action = call.action;
  if (action == "open") {
    show_main_window(shell);
    return reply(answer("ok", "Norva's main window is shown."));
  }
  if (action == "show-popup") {
    show_popup(shell);
    return reply(answer("ok", "Norva's popup is shown."));
  }
  if (action == "quit") {
    // The reply goes first, since nothing after the exit call can be relied on to run.
    reply(answer("ok", "Norva quits."));
    return exit_application(shell);
  }
  if (!is_list_action(action)) return reply(answer("failed", "Norva has no action " + action));
  json request = {{"action", action}};
  if (takes_name(action)) {
    // On a JSON value that is not an object, find returns end(), so it may come before the
    // is_object test.
    const auto name = call.args.find("name");
    if (!call.args.is_object() || name == call.args.end() || !name->is_string()) {
      return reply(answer("failed", action + " needs a task name"));
    }
    request["name"] = *name;
  }
  const std::int64_t id = next_id_++;
  request["id"] = id;
  waiting_.push_back({id, std::move(request), std::move(reply)});
  if (listening_) send(shell, waiting_.back());
  // The wait counts from the call, not from the sending: a page that starts listening after 15 of
  // the 20 seconds has 5 left to answer. The callback keeps the id, because references into
  // waiting_ break when it grows or shrinks.
  shell.after(answer_wait, [this, id] { give_up(id); });
}

void RemoteDesk::page_listening(shell::Shell& shell) {
  // A page loaded again (after its web process ended) never saw what was sent to the one before.
  listening_ = true;
  for (auto& waiting : waiting_) send(shell, waiting);
}

void RemoteDesk::send(shell::Shell& shell, const Waiting& waiting) {
  // An event that cannot be sent is answered when the wait runs out.
  if (auto* main = shell.window(config::main_window)) {
    main->deliver_event(remote_event, waiting.request);
  }
}

void RemoteDesk::page_answered(std::int64_t id, const std::string& outcome,
                               const std::string& message) {
  auto found = std::find_if(waiting_.begin(), waiting_.end(),
                            [id](const Waiting& waiting) { return waiting.id == id; });
  if (found == waiting_.end()) return;
  // The reply is moved out and the entry erased before the call, so a reply that leads back into
  // this class finds waiting_ already settled.
  auto reply = std::move(found->reply);
  waiting_.erase(found);
  reply(answer(outcome, message));
}

void RemoteDesk::give_up(std::int64_t id) {
  page_answered(id, "failed", "Norva's window did not answer in time.");
}

}  // namespace norva
