// libFuzzer target over what the host reads from a page: command messages (decoding, the origin
// check, dispatch to the host's commands) and request paths looked up in the embedded page table.
// A crash, a sanitizer report or a broken promise below (__builtin_trap) is a finding.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/fake_shell.h"
#include "lib/assets.h"
#include "lib/commands.h"
#include "lib/config.h"
#include "shell/common/assets.h"
#include "shell/common/bridge_message.h"

namespace {

using norva::fakes::FakeShell;
namespace common = norva::shell::common;

void check(bool promise) {
  if (!promise) __builtin_trap();
}

// The shell's side of a message: the sender's address, then the message text as JSON.
void bridge(std::uint8_t flags, std::string_view text) {
  const auto newline = text.find('\n');
  const std::string_view uri = text.substr(0, newline);
  const std::string_view json =
      newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
  if (common::is_app_address(uri, norva::config::embedded_origin)) {
    check(uri.starts_with(norva::config::embedded_origin));
  }

  auto parsed = common::parse_command_message(json);
  auto* call = std::get_if<common::CommandCall>(&parsed);
  if (!call) return;
  check(call->args.is_object());

  FakeShell shell;
  if (flags & 1) shell.add_window(std::string(norva::config::main_window));
  if (flags & 2) shell.add_window(std::string(norva::config::popup_window));
  if (flags & 4) shell.add_tray();
  shell.exit_accepted = (flags & 8) != 0;
  norva::RestoreNotice notice;
  try {
    auto result = norva::handle_command(shell, call->name, call->args, notice);
    // Every command that ran answers null, but start at login's state.
    if (auto* answer = std::get_if<nlohmann::json>(&result)) {
      if (call->name.ends_with("_start_at_login")) {
        check(answer->size() == 1 && answer->value("enabled", nlohmann::json()).is_boolean());
      } else {
        check(answer->is_null());
      }
    }
  } catch (const FakeShell::ExitNow& exit) {
    check(exit.status == 0);  // quit_app when the loop cannot be asked to end
  }
}

// A request path against the real table: every request gets an answer, the page document when
// the path is unknown.
void lookup(std::string_view path) {
  const std::string key = common::asset_key(path);
  check(!key.empty() && key.front() == '/');
  auto response = common::serve_asset(norva::embedded_assets, path);
  check(response.has_value() && !response->body.empty() && !response->content_type.empty());
}

// A table entry holding arbitrary bytes: it decodes, or counts as missing and the page document
// answers in its place.
void entry(std::span<const std::uint8_t> bytes) {
  auto decoded = common::brotli_decode(bytes);
  const common::Asset* index = nullptr;
  for (const auto& asset : norva::embedded_assets) {
    if (asset.path == "/index.html") index = &asset;
  }
  check(index != nullptr);
  const common::Asset table[] = {*index, {"/fuzzed.js", bytes}};
  auto response = common::serve_asset(table, "/fuzzed.js?x#y");
  check(response.has_value());
  if (decoded) {
    check(response->body == *decoded);
  } else {
    check(response->content_type == "text/html");
  }
}

}  // namespace

// The start-at-login commands write the user's autostart folder: point them at a folder of
// the run's own, removed when the run ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char folder[] = "/tmp/norva-fuzz-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("norva fuzz: no folder for the autostart entry");
    std::abort();
  }
  setenv("XDG_CONFIG_HOME", folder, 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (selector % 3) {
    case 0:
      bridge(static_cast<std::uint8_t>(selector / 3), text);
      break;
    case 1:
      lookup(text);
      break;
    default:
      entry(rest);
      break;
  }
  return 0;
}
