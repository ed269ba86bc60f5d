// The arguments a native command takes, declared once per command (command_table.cpp) and
// checked in one place, so every bad argument is refused in the same words:
//   invalid args `key` for command `name`: <what was expected>
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/shell.h"

namespace norva {

enum class ArgType { String, Boolean, Integer, StringList };

// What a string argument must be beyond a string.
enum class TextForm {
  Any,
  Colour,    // "#rrggbb", either case
  Day,       // a real calendar day written YYYY-MM-DD
  JsonText,  // any JSON text
  JsonList,  // JSON text whose value is a list
};

struct ArgSpec {
  std::string_view key;
  ArgType type = ArgType::String;
  // Optional: the key may be left out. Null is not a value unless `nullable`: a key sent as null
  // is refused.
  bool required = true;
  std::span<const std::int64_t> integers{};     // Integer: the values allowed; empty: any
  std::span<const std::string_view> choices{};  // String: the values allowed; empty: any
  TextForm form = TextForm::Any;
  std::size_t max_bytes = 0;  // String: the longest allowed; 0: no bound
  bool nullable = false;      // null is taken too: the page's word for "none"
};

// A call's arguments once checked: the declared keys that were given, each of its declared type
// and within its bounds. Asking for a key the command does not declare, or as another type, is
// a mistake in the handler (the accessors throw).
class Args {
 public:
  Args() = default;
  explicit Args(nlohmann::json checked) : values_(std::move(checked)) {}

  bool has(std::string_view key) const;
  // Given as null (a nullable key).
  bool is_null(std::string_view key) const;
  const std::string& text(std::string_view key) const;
  // The string itself, moved out: for the large texts the file commands write.
  std::string take_text(std::string_view key);
  bool boolean(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

// `args` (the call's argument object) checked against `declared`; keys it does not declare are
// passed over. Taken by value so a large text moves rather than copies.
std::variant<Args, shell::CommandError> check_args(std::string_view command,
                                                   std::span<const ArgSpec> declared,
                                                   nlohmann::json args);

}  // namespace norva
