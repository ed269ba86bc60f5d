// The first moments of a run. `main` appears once its page has drawn, so it never shows an
// empty frame, and in the page's own background colour; the popup's page starts loading after
// that, so its script does not compete with main's first paint. A page that never says it has
// drawn is waited for no longer than `fallback_delay`.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace norva {

class StartUp {
 public:
  static constexpr std::chrono::milliseconds fallback_delay{5000};

  // `show_main`: main appears at this start (not for a start at login).
  explicit StartUp(bool show_main) : show_main_(show_main) {}

  // The windows as the shell creates them: none shown yet, and the popup's page not loading.
  static std::vector<shell::WindowDefinition> windows();

  // From the host's set-up: starts the wait for main's page.
  void begin(shell::Shell& shell);

  // The page of `window` has drawn (`page_drawn`), on `background` when it drew its window in
  // one colour. Sent again whenever that colour changes (a change of theme).
  void page_drawn(shell::Shell& shell, std::string_view window,
                  std::optional<shell::Rgb> background);

 private:
  // Main shows if it is to and nothing has shown it yet; the popup's page starts loading.
  void finish(shell::Shell& shell);

  bool show_main_;
  bool finished_ = false;
};

// "#rrggbb" (either case) as a colour; nullopt for anything else.
std::optional<shell::Rgb> parse_hex_colour(std::string_view text);

}  // namespace norva
