/*
 * Checks a call's JSON arguments against the declared specs and hands back an Args for the handler
 * to read. check_args walks the specs in their declared order, asks problem about each given value
 * and stops at the first refusal; the wording comes from the same spec that was tested. The
 * accessors lean on that check and test nothing themselves: nlohmann::json throws when a key is
 * absent or holds another type.
 */
#include "lib/commands/command_args.h"

#include <algorithm>
#include <optional>

#include "lib/data/backups.h"
#include "lib/start/start_up.h"

namespace norva {
namespace {

using nlohmann::json;

// What `declared` expects besides null, as the refusal says it.
std::string expected_value(const ArgSpec& declared) {
  switch (declared.type) {
    case ArgType::Boolean:
      return "expected a boolean";
    case ArgType::StringList:
      return "expected a list of strings";
    case ArgType::Integer: {
      if (declared.integers.empty()) return "expected an integer";
      // With the integers 0, 5 and 10 the text is: expected one of 0, 5, 10.
      std::string text = "expected one of ";
      for (std::size_t i = 0; i < declared.integers.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(declared.integers[i]);
      }
      return text;
    }
    case ArgType::String:
      break;
  }
  // Choices come before the form, as in problem, so a spec with both names its choices.
  if (!declared.choices.empty()) {
    std::string text = "expected ";
    for (std::size_t i = 0; i < declared.choices.size(); ++i) {
      // Three choices a, b and c read: expected "a", "b" or "c".
      if (i > 0) text += i + 1 == declared.choices.size() ? " or " : ", ";
      text.append("\"").append(declared.choices[i]).append("\"");
    }
    return text;
  }
  switch (declared.form) {
    case TextForm::Colour:
      return "expected a colour \"#rrggbb\"";
    case TextForm::Day:
      return "expected a day written YYYY-MM-DD";
    case TextForm::JsonText:
      return "expected JSON text";
    case TextForm::JsonList:
      return "expected a JSON list";
    case TextForm::Any:
      break;
  }
  return "expected a string";
}

// What `declared` expects, as the refusal says it.
std::string expected(const ArgSpec& declared) {
  return declared.nullable ? expected_value(declared) + " or null" : expected_value(declared);
}

bool has_form(TextForm form, const std::string& text) {
  switch (form) {
    case TextForm::Any:
      return true;
    case TextForm::Colour:
      return parse_hex_colour(text).has_value();
    case TextForm::Day:
      return backups::parse_date(text).has_value();
    case TextForm::JsonText:
      return json::accept(text);
    case TextForm::JsonList:
      // A failed parse gives a discarded value, which is no array, so broken text is refused
      // without an exception.
      return json::parse(text, nullptr, /*allow_exceptions=*/false).is_array();
  }
  // Reached only by a value outside the enum.
  return false;
}

// Why `value` is not what `declared` takes; nullopt when it is.
std::optional<std::string> problem(const ArgSpec& declared, const json& value) {
  // Null for a key that is not nullable goes on to the type tests and fails them.
  if (declared.nullable && value.is_null()) return std::nullopt;
  switch (declared.type) {
    case ArgType::Boolean:
      if (!value.is_boolean()) return expected(declared);
      return std::nullopt;
    case ArgType::StringList:
      // An empty list passes: all_of holds when there are no elements.
      if (!value.is_array() ||
          !std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); })) {
        return expected(declared);
      }
      return std::nullopt;
    case ArgType::Integer: {
      // An unsigned number past the signed range is out of every bound.
      if (!value.is_number_integer() ||
          (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)) {
        return expected(declared);
      }
      // The test above keeps this exact: 9223372036854775808 would turn negative here. A value
      // stored as floating point, such as 5.0, has been refused by now too.
      const auto number = value.get<std::int64_t>();
      if (!declared.integers.empty() &&
          std::find(declared.integers.begin(), declared.integers.end(), number) ==
              declared.integers.end()) {
        return expected(declared);
      }
      return std::nullopt;
    }
    case ArgType::String:
      break;
  }
  if (!value.is_string()) return expected(declared);
  const auto& text = value.get_ref<const std::string&>();
  // Counts bytes, not characters, and comes before the form test, so an overlong text is not
  // parsed as JSON first.
  if (declared.max_bytes > 0 && text.size() > declared.max_bytes) {
    return "longer than " + std::to_string(declared.max_bytes) + " bytes";
  }
  if (!declared.choices.empty() &&
      std::find(declared.choices.begin(), declared.choices.end(), text) == declared.choices.end()) {
    return expected(declared);
  }
  if (!has_form(declared.form, text)) return expected(declared);
  return std::nullopt;
}

}  // namespace

// True for a key given as null as well; is_null tells the two apart.
bool Args::has(std::string_view key) const { return values_.contains(std::string(key)); }

// Throws for a key that was left out, so an optional key needs has first.
bool Args::is_null(std::string_view key) const { return values_.at(std::string(key)).is_null(); }

// The reference points into this Args: it is good while the Args lives and until take_text moves
// the string away.
const std::string& Args::text(std::string_view key) const {
  return values_.at(std::string(key)).get_ref<const std::string&>();
}

// Good for one use per key: the entry stays, but its text has been moved out.
std::string Args::take_text(std::string_view key) {
  return std::move(values_.at(std::string(key)).get_ref<std::string&>());
}

bool Args::boolean(std::string_view key) const { return values_.at(std::string(key)).get<bool>(); }

std::int64_t Args::integer(std::string_view key) const {
  return values_.at(std::string(key)).get<std::int64_t>();
}

std::vector<std::string> Args::texts(std::string_view key) const {
  return values_.at(std::string(key)).get<std::vector<std::string>>();
}

std::variant<Args, shell::CommandError> check_args(std::string_view command,
                                                   std::span<const ArgSpec> declared, json args) {
  // Built afresh from the declared keys, so an undeclared one cannot reach a handler.
  json checked = json::object();
  for (const auto& arg : declared) {
    const auto refuse = [&](std::string_view why) {
      return shell::CommandError{"invalid args `" + std::string(arg.key) + "` for command `" +
                                 std::string(command) + "`: " + std::string(why)};
    };
    const std::string key(arg.key);
    auto given = args.find(key);
    // An optional key left out stays out of `checked`, and has then answers false for it.
    if (given == args.end()) {
      if (arg.required) return refuse("missing required key");
      continue;
    }
    if (auto why = problem(arg, *given)) return refuse(*why);
    // Moved only once problem has finished reading it; `args` belongs to this function, so nobody
    // else sees the emptied value.
    checked[key] = std::move(*given);
  }
  return Args(std::move(checked));
}

}  // namespace norva
