// The running instance's side of other programs' requests (the command line, bars, key
// bindings): window actions are done here; list actions go to the main window's page, which
// makes them through its store as a click would and answers how it went. Requests wait while
// that page is not yet listening (a start from the command line), and for its answer no
// longer than `answer_wait`.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace norva {

class RemoteDesk {
 public:
  static constexpr std::chrono::milliseconds answer_wait{20'000};

  // The actions offered on the desktop's route for a program's actions.
  static std::vector<shell::RemoteActionSpec> actions();

  // Every answer is {"outcome": "ok" | "unknown" | "ambiguous" | "refused" | "failed",
  // "message": text}.
  void on_call(shell::Shell& shell, const shell::RemoteCall& call, shell::Reply reply);
  // The main window's page listens (`remote_listening`): what waited for it is sent.
  void page_listening(shell::Shell& shell);
  // The page's answer to request `id` (`remote_answer`); an id not waiting is passed over.
  void page_answered(std::int64_t id, const std::string& outcome, const std::string& message);

 private:
  struct Waiting {
    std::int64_t id;
    nlohmann::json request;  // the event's detail
    shell::Reply reply;
  };
  void send(shell::Shell& shell, const Waiting& waiting);
  void give_up(std::int64_t id);

  std::vector<Waiting> waiting_;
  std::int64_t next_id_ = 1;
  bool listening_ = false;
};

}  // namespace norva
