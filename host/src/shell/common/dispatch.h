// What a backend does with one command message from a page, up to the host's command hook:
// the sender's check, the message's decoding and the hook's result as the page's answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace norva::shell::common {

// The text the page's call is refused with.
struct Refused {
  std::string message;
};

// Refused, answered now (JSON), or answered later through a Reply (Later::start is set).
using Dispatched = std::variant<Refused, nlohmann::json, Later>;

using CommandHandler =
    std::function<CommandResult(std::string_view name, const nlohmann::json& args)>;

// `sender` is the address of the frame that sent `json_text`; only one under `origin` may
// command the host. A null `handler` handles nothing.
Dispatched dispatch_message(std::string_view sender, std::string_view origin,
                            std::string_view json_text, const CommandHandler& handler);

// Answers a request for `uri` (whose path WebKit gives as `path`) under `origin` from
// `assets`; nullopt: not found, also for any address that is not the origin's own.
std::optional<PageResponse> answer_page_request(std::string_view uri, std::string_view path,
                                                std::string_view origin, const AssetLookup& assets);

}  // namespace norva::shell::common
