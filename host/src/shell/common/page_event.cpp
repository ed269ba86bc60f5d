#include "shell/common/page_event.h"

namespace norva::shell::common {
namespace {

std::string as_script_value(const nlohmann::json& value) {
  // ASCII only: U+2028 and U+2029 end a line in older script parsers.
  return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string page_event_script(std::string_view name, const nlohmann::json& payload) {
  return "window.dispatchEvent(new CustomEvent(" + as_script_value(std::string(name)) +
         ", {detail: " + as_script_value(payload) + "}));";
}

}  // namespace norva::shell::common
