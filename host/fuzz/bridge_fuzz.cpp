// libFuzzer target over what the host reads from a page: command messages through the shell's
// dispatch (the sender's check, decoding, the host's commands, the answer), requests through the
// page server's lookup into the embedded page table, and titles made fit for the tray.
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
#include "lib/commands/commands.h"
#include "lib/config.h"
#include "lib/tray/tray_text.h"
#include "shell/common/assets.h"
#include "shell/common/bridge_message.h"
#include "shell/common/dispatch.h"

namespace {

using norva::fakes::FakeShell;
namespace common = norva::shell::common;

void check(bool promise) {
  if (!promise) __builtin_trap();
}

// The shell's side of a message: the sender's address, then the message text as JSON, through
// the dispatch every backend uses into the host's command hook.
void bridge(std::uint8_t flags, std::string_view text) {
  const auto newline = text.find('\n');
  const std::string_view uri = text.substr(0, newline);
  const std::string_view json =
      newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
  const bool allowed = common::is_app_address(uri, norva::config::embedded_origin);
  if (allowed) check(uri.starts_with(norva::config::embedded_origin));

  FakeShell shell;
  if (flags & 1) shell.add_window(std::string(norva::config::main_window));
  if (flags & 2) shell.add_window(std::string(norva::config::popup_window));
  if (flags & 4) shell.add_tray();
  shell.exit_accepted = (flags & 8) != 0;
  norva::RestoreNotice notice;
  norva::StartUp start_up(true);
  norva::RunState run{notice, start_up};
  const std::string_view sender =
      flags & 16 ? norva::config::popup_window : norva::config::main_window;
  bool handled = false;
  try {
    auto dispatched =
        common::dispatch_message(uri, norva::config::embedded_origin, json,
                                 [&](std::string_view name, const nlohmann::json& args) {
                                   handled = true;
                                   check(args.is_object());
                                   return norva::handle_command(shell, sender, name, args, run);
                                 });
    // Nothing from another address reaches the host; every refusal says why.
    if (!allowed) check(!handled && std::holds_alternative<common::Refused>(dispatched));
    if (auto* refused = std::get_if<common::Refused>(&dispatched)) {
      check(!refused->message.empty());
    }
    // A command that ran answers null or an object (start at login, backups, file answers);
    // only the file dialogs answer later.
    if (auto* answer = std::get_if<nlohmann::json>(&dispatched)) {
      check(answer->is_null() || answer->is_object());
    }
  } catch (const FakeShell::ExitNow& exit) {
    check(handled && exit.status == 0);  // quit_app when the loop cannot be asked to end
  }
  // Whatever reached the tray is bounded.
  if (auto* tray = shell.tray(norva::config::tray_id)) {
    check(static_cast<norva::fakes::FakeTray*>(tray)->title.size() <= 4 * norva::kTrayTextLimit);
  }
}

// A request against the page server's lookup over the real table: every request for the page
// origin gets an answer (the page document when the path is unknown), any other address none.
void lookup(std::string_view text) {
  static const auto assets = norva::serve_from(norva::embedded_assets);
  const auto newline = text.find('\n');
  const std::string_view uri = text.substr(0, newline);
  const std::string_view path =
      newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
  const std::string key = common::asset_key(path);
  check(!key.empty() && key.front() == '/');
  auto response = common::answer_page_request(uri, path, norva::config::embedded_origin, assets);
  if (!common::is_app_address(uri, norva::config::embedded_origin)) {
    check(!response.has_value());
    return;
  }
  check(response.has_value() && !response->body.empty() && !response->content_type.empty());
}

// Tray text: valid UTF-8, at most the limit in characters, no control characters left.
void title(std::string_view text) {
  const std::string shown = norva::tray_text(text);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < shown.size();) {
    const auto lead = static_cast<std::uint8_t>(shown[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    check(lead < 0x80 || lead >= 0xC2);
    check(i + length <= shown.size());
    check(lead >= 0x20 && lead != 0x7F);
    if (length == 2) check(!(lead == 0xC2 && static_cast<std::uint8_t>(shown[i + 1]) < 0xA0));
    i += length;
    ++characters;
  }
  check(characters <= norva::kTrayTextLimit);
  check(shown.find("\u202E") == std::string::npos && shown.find("\u2066") == std::string::npos);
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

// The start-at-login and backup commands write the user's autostart and data folders: point
// them at a folder of the run's own, removed when the run ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char folder[] = "/tmp/norva-fuzz-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("norva fuzz: no folder for the autostart entry");
    std::abort();
  }
  setenv("XDG_CONFIG_HOME", folder, 1);
  setenv("XDG_DATA_HOME", folder, 1);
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
  switch (selector % 4) {
    case 0:
      bridge(static_cast<std::uint8_t>(selector / 4), text);
      break;
    case 1:
      lookup(text);
      break;
    case 2:
      title(text);
      break;
    default:
      entry(rest);
      break;
  }
  return 0;
}
