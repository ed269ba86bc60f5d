/*
 * Takes a page's message from sender check to answer, and guards asset requests with the same
 * origin check. The sender is checked before the text is parsed, so a foreign page's message is
 * never decoded. Each failure on the way ends in a refusal that carries its text.
 */
#include "shell/common/dispatch.h"

#include "shell/common/bridge_message.h"

namespace norva::shell::common {

Dispatched dispatch_message(std::string_view sender, std::string_view origin,
                            std::string_view json_text, const CommandHandler& handler) {
  // Only the app's own page may command the host.
  if (!is_app_address(sender, origin)) return Refused{"not allowed from this page"};
  auto parsed = parse_command_message(json_text);
  if (auto* error = std::get_if<std::string>(&parsed)) return Refused{std::move(*error)};
  auto& call = std::get<CommandCall>(parsed);
  // A null handler is treated as one that does not know the command, so both end in the same "not
  // found" refusal.
  CommandResult result = handler ? handler(call.name, call.args) : CommandResult{NotHandled{}};
  if (std::holds_alternative<NotHandled>(result)) {
    return Refused{"command " + call.name + " not found"};
  }
  if (auto* error = std::get_if<CommandError>(&result)) return Refused{std::move(error->message)};
  if (auto* answer = std::get_if<nlohmann::json>(&result)) return std::move(*answer);
  // Anything but Later must have been dealt with above, as std::get throws on another alternative.
  auto& later = std::get<Later>(result);
  if (!later.start) return Refused{"the command gave no answer"};
  return std::move(later);
}

std::optional<PageResponse> answer_page_request(std::string_view uri, std::string_view path,
                                                std::string_view origin,
                                                const AssetLookup& assets) {
  // Only the page's own host is served: "scheme://elsewhere/" is not the page's origin.
  if (!assets || !is_app_address(uri, origin)) return std::nullopt;
  return assets(path);
}

}  // namespace norva::shell::common
