#include "lib/start/start_up.h"

#include <charconv>

#include "lib/config.h"

namespace norva {

std::vector<shell::WindowDefinition> StartUp::windows() {
  std::vector<shell::WindowDefinition> windows(config::windows.begin(), config::windows.end());
  for (auto& window : windows) {
    if (window.label == config::main_window) window.visible = false;
    if (window.label == config::popup_window) {
      window.load_at_start = false;
      // Its first show answers a click on the tray item, so it must not pay for the page's
      // first drawing.
      window.drawn_while_hidden = true;
    }
  }
  return windows;
}

void StartUp::begin(shell::Shell& shell) {
  shell.after(fallback_delay, [this, &shell] { finish(shell); });
}

void StartUp::page_drawn(shell::Shell& shell, std::string_view window,
                         std::optional<shell::Rgb> background) {
  auto* drawn = shell.window(window);
  if (drawn && background) drawn->set_background(*background);
  if (drawn) drawn->first_view_drawn();
  if (window == config::main_window) finish(shell);
}

void StartUp::finish(shell::Shell& shell) {
  if (finished_) return;
  finished_ = true;
  auto* main = shell.window(config::main_window);
  auto* popup = shell.window(config::popup_window);
  if (show_main_ && main && !main->is_visible().value_or(false)) {
    // A popup opened from the tray meanwhile keeps the focus: it hides when it loses it.
    if (popup && popup->is_visible().value_or(false)) {
      main->show_behind();
    } else {
      main->show();
      main->focus();
    }
  }
  if (popup) popup->load_page();
}

std::optional<shell::Rgb> parse_hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint8_t channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    const char* first = text.data() + 1 + 2 * i;
    auto [end, error] = std::from_chars(first, first + 2, channels[i], 16);
    if (error != std::errc{} || end != first + 2) return std::nullopt;
  }
  return shell::Rgb{channels[0], channels[1], channels[2]};
}

}  // namespace norva
