#include "lib/commands/command_args.h"

#include <algorithm>
#include <optional>

#include "lib/data/backups.h"
#include "lib/start/start_up.h"

namespace norva {
namespace {

using nlohmann::json;

// What `spec` expects besides null, as the refusal says it.
std::string expected_value(const ArgSpec& spec) {
  switch (spec.type) {
    case ArgType::Boolean:
      return "expected a boolean";
    case ArgType::StringList:
      return "expected a list of strings";
    case ArgType::Integer: {
      if (spec.integers.empty()) return "expected an integer";
      std::string text = "expected one of ";
      for (std::size_t i = 0; i < spec.integers.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(spec.integers[i]);
      }
      return text;
    }
    case ArgType::String:
      break;
  }
  if (!spec.choices.empty()) {
    std::string text = "expected ";
    for (std::size_t i = 0; i < spec.choices.size(); ++i) {
      if (i > 0) text += i + 1 == spec.choices.size() ? " or " : ", ";
      text.append("\"").append(spec.choices[i]).append("\"");
    }
    return text;
  }
  switch (spec.form) {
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

// What `spec` expects, as the refusal says it.
std::string expected(const ArgSpec& spec) {
  return spec.nullable ? expected_value(spec) + " or null" : expected_value(spec);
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
      return json::parse(text, nullptr, /*allow_exceptions=*/false).is_array();
  }
  return false;
}

// Why `value` is not what `spec` takes; nullopt when it is.
std::optional<std::string> problem(const ArgSpec& spec, const json& value) {
  if (spec.nullable && value.is_null()) return std::nullopt;
  switch (spec.type) {
    case ArgType::Boolean:
      if (!value.is_boolean()) return expected(spec);
      return std::nullopt;
    case ArgType::StringList:
      if (!value.is_array() ||
          !std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); })) {
        return expected(spec);
      }
      return std::nullopt;
    case ArgType::Integer: {
      // An unsigned number past the signed range is out of every bound.
      if (!value.is_number_integer() ||
          (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)) {
        return expected(spec);
      }
      const auto number = value.get<std::int64_t>();
      if (!spec.integers.empty() &&
          std::find(spec.integers.begin(), spec.integers.end(), number) == spec.integers.end()) {
        return expected(spec);
      }
      return std::nullopt;
    }
    case ArgType::String:
      break;
  }
  if (!value.is_string()) return expected(spec);
  const auto& text = value.get_ref<const std::string&>();
  if (spec.max_bytes > 0 && text.size() > spec.max_bytes) {
    return "longer than " + std::to_string(spec.max_bytes) + " bytes";
  }
  if (!spec.choices.empty() &&
      std::find(spec.choices.begin(), spec.choices.end(), text) == spec.choices.end()) {
    return expected(spec);
  }
  if (!has_form(spec.form, text)) return expected(spec);
  return std::nullopt;
}

}  // namespace

bool Args::has(std::string_view key) const { return values_.contains(std::string(key)); }

bool Args::is_null(std::string_view key) const { return values_.at(std::string(key)).is_null(); }

const std::string& Args::text(std::string_view key) const {
  return values_.at(std::string(key)).get_ref<const std::string&>();
}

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
                                                   std::span<const ArgSpec> spec, json args) {
  json checked = json::object();
  for (const auto& arg : spec) {
    const auto refuse = [&](std::string_view why) {
      return shell::CommandError{"invalid args `" + std::string(arg.key) + "` for command `" +
                                 std::string(command) + "`: " + std::string(why)};
    };
    const std::string key(arg.key);
    auto given = args.find(key);
    if (given == args.end()) {
      if (arg.required) return refuse("missing required key");
      continue;
    }
    if (auto why = problem(arg, *given)) return refuse(*why);
    checked[key] = std::move(*given);
  }
  return Args(std::move(checked));
}

}  // namespace norva
