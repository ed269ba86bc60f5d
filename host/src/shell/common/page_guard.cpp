#include "shell/common/page_guard.h"

#include <nlohmann/json.hpp>

namespace norva::shell::common {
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
  const std::string name = js_string(bridge_name);
  const std::string request = js_string(std::string(bridge_name) + std::string(kRequestEvent));
  const std::string reply = js_string(std::string(bridge_name) + std::string(kReplyEvent));
  return "(() => {\n"
         "  const handler = window.webkit.messageHandlers[" +
         name +
         "];\n"
         "  const answer = (id, result) => window.dispatchEvent(\n"
         "    new CustomEvent(" +
         reply +
         ", { detail: JSON.stringify({ id, ...result }) }));\n"
         "  window.addEventListener(" +
         request +
         ", (event) => {\n"
         "    if (typeof event.detail !== 'string') return;\n"
         "    let call;\n"
         "    try { call = JSON.parse(event.detail); } catch { return; }\n"
         "    if (typeof call !== 'object' || call === null || typeof call.id !== 'number') "
         "return;\n"
         "    Promise.resolve()\n"
         "      .then(() => handler.postMessage(call.message))\n"
         "      .then((value) => answer(call.id, { value: value ?? null }),\n"
         "            (error) => answer(call.id, { error: String(error?.message ?? error) }));\n"
         "  });\n"
         "})();\n";
}

std::string bridge_page_script(std::string_view bridge_name) {
  const std::string name = js_string(bridge_name);
  const std::string request = js_string(std::string(bridge_name) + std::string(kRequestEvent));
  const std::string reply = js_string(std::string(bridge_name) + std::string(kReplyEvent));
  return "(() => {\n"
         "  const pending = new Map();\n"
         "  let last = 0;\n"
         "  window.addEventListener(" +
         reply +
         ", (event) => {\n"
         "    if (typeof event.detail !== 'string') return;\n"
         "    const result = JSON.parse(event.detail);\n"
         "    const call = pending.get(result.id);\n"
         "    if (!call) return;\n"
         "    pending.delete(result.id);\n"
         "    if ('error' in result) call.reject(new Error(result.error));\n"
         "    else call.resolve(result.value);\n"
         "  });\n"
         "  const handler = Object.freeze({\n"
         "    postMessage(message) {\n"
         "      const id = ++last;\n"
         "      return new Promise((resolve, reject) => {\n"
         "        pending.set(id, { resolve, reject });\n"
         "        window.dispatchEvent(new CustomEvent(" +
         request +
         ",\n"
         "          { detail: JSON.stringify({ id, message }) }));\n"
         "      });\n"
         "    },\n"
         "  });\n"
         "  Object.defineProperty(window, 'webkit', {\n"
         "    value: Object.freeze({ messageHandlers: Object.freeze({ [" +
         name +
         "]: handler }) }),\n"
         "  });\n"
         "})();\n";
}

}  // namespace norva::shell::common
