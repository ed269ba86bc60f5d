#include "shell/common/page_guard.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace norva::shell::common {
namespace embedded {
extern const std::string_view bridge_relay_js;
extern const std::string_view bridge_page_js;
}  // namespace embedded

namespace {

// Content rule filters are a small regular-expression language; everything but letters and
// digits is escaped so the origin matches only itself.
std::string literal_pattern(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain && c != ':' && c != '/' && c != '-') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

nlohmann::json rule(std::string filter, const char* action) {
  return {{"trigger", {{"url-filter", std::move(filter)}}}, {"action", {{"type", action}}}};
}

// Lifts the block for every address that starts with `prefix`, taken literally.
nlohmann::json allow(std::string_view prefix) {
  std::string filter = "^";
  filter += literal_pattern(prefix);
  return rule(std::move(filter), "ignore-previous-rules");
}

// The two events between the page's world and the relay's, on the top window. A frame of
// another origin cannot dispatch events on it; the page itself can, and may call anyway.
constexpr std::string_view kRequestEvent = "-bridge-request";
constexpr std::string_view kReplyEvent = "-bridge-reply";

std::string js_string(std::string_view text) { return nlohmann::json(text).dump(); }

// A script with its placeholder strings ("@BRIDGE_NAME@" and the two events') replaced by the
// names, as JavaScript string literals.
std::string with_names(std::string_view script, std::string_view bridge_name) {
  const std::pair<std::string_view, std::string> names[] = {
      {"\"@BRIDGE_NAME@\"", js_string(bridge_name)},
      {"\"@REQUEST_EVENT@\"", js_string(std::string(bridge_name) + std::string(kRequestEvent))},
      {"\"@REPLY_EVENT@\"", js_string(std::string(bridge_name) + std::string(kReplyEvent))},
  };
  std::string text(script);
  for (const auto& [placeholder, name] : names) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + name.size())) {
      text.replace(at, placeholder.size(), name);
    }
  }
  return text;
}

}  // namespace

std::string content_rules_json(std::string_view origin) {
  nlohmann::json rules = nlohmann::json::array();
  rules.push_back(rule(".*", "block"));
  std::string page(origin);
  page += '/';
  rules.push_back(allow(page));
  // The development server's live reload talks over a WebSocket on the same host.
  for (auto [scheme, socket] : {std::pair{"http://", "ws://"}, std::pair{"https://", "wss://"}}) {
    if (page.starts_with(scheme)) {
      std::string live(socket);
      live += page.substr(std::string_view(scheme).size());
      rules.push_back(allow(live));
    }
  }
  for (std::string_view local : {"data:", "blob:", "about:"}) rules.push_back(allow(local));
  return rules.dump();
}

std::string bridge_relay_script(std::string_view bridge_name) {
  return with_names(embedded::bridge_relay_js, bridge_name);
}

std::string bridge_page_script(std::string_view bridge_name) {
  return with_names(embedded::bridge_page_js, bridge_name);
}

}  // namespace norva::shell::common
