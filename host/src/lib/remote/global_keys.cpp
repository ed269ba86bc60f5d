/*
 * Checks the key texts wanted for the timer's toggle and for the popup, asks the shell to grab
 * those that pass, and reports on each under its own id. Texts are first brought to one written
 * form, so two spellings of the same key compare equal. What is wrong with a text is found before
 * the grab; whether the keyboard has the key, or another program holds it, is known only from the
 * grab's result.
 */
#include "lib/remote/global_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "lib/remote/remote_desk.h"

namespace norva::global_keys {
namespace {

using nlohmann::json;

struct ModifierName {
  std::string_view written;  // lower case
  std::size_t slot;          // its place in the written-out order
};

// The slots in `modifier_names` and `shift_slot` are indexes into this array, so its order cannot
// change without them.
constexpr std::array<std::string_view, 6> canonical = {"<Shift>", "<Control>", "<Alt>",
                                                       "<Super>", "<Hyper>",   "<Meta>"};
constexpr std::size_t shift_slot = 0;
// Spellings that share a slot come out the same: <Ctrl>, <Primary> and <Control> are all written
// <Control>.
constexpr ModifierName modifier_names[] = {{"shift", 0},   {"control", 1}, {"ctrl", 1},
                                           {"primary", 1}, {"alt", 2},     {"mod1", 2},
                                           {"super", 3},   {"hyper", 4},   {"meta", 5}};

std::string lower(std::string_view text) {
  std::string out(text);
  // Going through unsigned char matters: std::tolower is undefined for the negative values a plain
  // char may hold.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Looks at the characters only. A made-up name such as "Foo1" passes and is turned down later,
// when the grab comes back as Unknown.
bool is_key_name(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(),
                                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

json key_answer(std::string_view state, std::string message = {}) {
  return {{"state", state}, {"message", std::move(message)}};
}

}  // namespace

// Modifiers may come in any order and case, and are written in the order of `canonical`:
// "<alt><CTRL>T" marks slots 2 and 1 and becomes "<Control><Alt>t".
std::variant<Accelerator, Refusal> parse(std::string_view text) {
  if (text.size() > max_bytes) return Refusal{"That is not a key: the text is too long."};
  std::array<bool, canonical.size()> held{};
  std::size_t at = 0;
  while (at < text.size() && text[at] == '<') {
    const auto close = text.find('>', at);
    if (close == std::string_view::npos) return Refusal{"That is not a key: a < is not closed."};
    const std::string name = lower(text.substr(at + 1, close - at - 1));
    const auto* found = std::find_if(std::begin(modifier_names), std::end(modifier_names),
                                     [&](const ModifierName& m) { return m.written == name; });
    if (found == std::end(modifier_names)) {
      return Refusal{"That is not a key: <" + std::string(text.substr(at + 1, close - at - 1)) +
                     "> is not a modifier."};
    }
    // A modifier given twice just sets the same flag again, so "<Ctrl><Control>a" becomes
    // "<Control>a".
    held[found->slot] = true;
    at = close + 1;
  }
  const std::string_view key = text.substr(at);
  if (key.empty()) return Refusal{"That is not a key: a key must follow the modifiers."};
  if (!is_key_name(key)) return Refusal{"That is not a key: \"" + std::string(key) + "\"."};
  bool beyond_shift = false;
  std::string written;
  for (std::size_t slot = 0; slot < canonical.size(); ++slot) {
    if (!held[slot]) continue;
    // Shift does not count as enough by itself: "<Shift>a" is refused, "<Shift><Alt>a" is
    // accepted.
    beyond_shift = beyond_shift || slot != shift_slot;
    written += canonical[slot];
  }
  if (!beyond_shift) {
    return Refusal{
        "Add Control, Alt or Super: a key on its own would stop working in other programs."};
  }
  // A one-letter key is written in lower case, as GTK writes it; a named key as given.
  written += key.size() == 1 ? lower(key) : std::string(key);
  return Accelerator{std::move(written)};
}

json apply(shell::Shell& shell, RemoteDesk& remote, const std::optional<std::string>& toggle,
           const std::optional<std::string>& popup) {
  struct Wanted {
    std::string_view id;      // the answer's key
    std::string_view action;  // the remote action a press makes
    const std::optional<std::string>& text;
  };
  const Wanted wanted[] = {{"toggle", "toggle", toggle}, {"popup", "show-popup", popup}};
  json answer = {{"available", true}};
  std::vector<shell::GlobalKey> keys;
  // After this loop, an id missing from `answer` is one whose key went into `keys`. The loops
  // below rely on that to tell which ids still wait for a result.
  for (const auto& want : wanted) {
    if (!want.text) {
      answer[want.id] = key_answer("off");
      continue;
    }
    auto parsed = parse(*want.text);
    if (auto* refusal = std::get_if<Refusal>(&parsed)) {
      answer[want.id] = key_answer("invalid", refusal->message);
      continue;
    }
    const auto& text = std::get<Accelerator>(parsed).text;
    // Only the popup's key can meet an earlier one, as the toggle comes first in `wanted`; that is
    // why the message speaks of the timer.
    const bool twice = std::any_of(keys.begin(), keys.end(), [&](const shell::GlobalKey& key) {
      return key.accelerator == text;
    });
    if (twice) {
      answer[want.id] = key_answer("invalid", "That key already toggles the timer.");
      continue;
    }
    keys.push_back({.action = std::string(want.action), .accelerator = text});
  }
  // A press goes where the command line's toggle and the tray's popup go; there is no answer
  // to wait for but a refusal, which is said on the standard error as a desktop action's is.
  auto pressed = [&shell, &remote](const std::string& action) {
    // `shell` and `remote` are held by reference and must outlive the handler; `action` is copied
    // into the inner callback because the answer may come after this call has returned.
    remote.on_call(shell, shell::RemoteCall{.action = action}, [action](shell::Answer result) {
      const auto* value = std::get_if<json>(&result);
      if (value && value->is_object() && value->value("outcome", "") == "ok") return;
      const std::string said =
          value ? value->value("message", "") : std::get<shell::CommandError>(result).message;
      std::fprintf(stderr, "Key for %s: %s\n", action.c_str(), said.c_str());
    });
  };
  const auto grabs = shell.set_global_keys(keys, pressed);
  if (!grabs) {
    // This display offers no global keys: what would have been grabbed stays off.
    answer["available"] = false;
    for (const auto& want : wanted) {
      if (!answer.contains(want.id)) answer[want.id] = key_answer("off");
    }
    return answer;
  }
  // `grabs` follows the order of `keys`, not of `wanted`, so `next` moves only for ids that were
  // sent: with the toggle off, the popup's result is at index 0. A result missing from the list
  // counts as Unknown.
  std::size_t next = 0;
  for (const auto& want : wanted) {
    if (answer.contains(want.id)) continue;
    const auto grab = next < grabs->size() ? (*grabs)[next] : shell::KeyGrab::Unknown;
    ++next;
    if (grab == shell::KeyGrab::Grabbed) {
      answer[want.id] = key_answer("grabbed");
    } else if (grab == shell::KeyGrab::Taken) {
      answer[want.id] = key_answer("taken", "That key is taken by another program.");
    } else {
      answer[want.id] = key_answer("invalid", "That is not a key on this keyboard.");
    }
  }
  return answer;
}

}  // namespace norva::global_keys
