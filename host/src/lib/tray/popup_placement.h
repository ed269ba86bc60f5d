// Where the popup goes when the tray icon is clicked, and the toggle itself.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/shell.h"

namespace norva {

inline constexpr double POPUP_ICON_GAP = 4;     // logical points between icon and popup
inline constexpr double POPUP_EDGE_MARGIN = 8;  // logical points kept from the display's sides
inline constexpr std::uint32_t POPUP_FALLBACK_WIDTH = 320;   // physical pixels
inline constexpr std::uint32_t POPUP_FALLBACK_HEIGHT = 400;  // physical pixels

// What one placement reads from the shell; nullopt where the read failed.
struct PopupPlacementInput {
  shell::IconRect icon;
  std::optional<double> scale_factor;
  std::optional<shell::Size> popup_size;  // outer size, physical pixels
  // nullopt: the display could not be read; engaged empty: the window is on none.
  std::optional<std::optional<shell::Monitor>> display;
};

// The popup's outer position in physical pixels: centred under the icon, a gap below it,
// kept inside the display's side margins, and above the icon instead when a panel at the
// bottom of the display would push it off the screen.
shell::Position place_popup(const PopupPlacementInput& input);

// Brings a pixel coordinate to a whole 32-bit number: halves away from zero, saturating,
// not-a-number to 0.
std::int32_t to_pixel(double value);

// Hides the popup when it is visible; otherwise places it at the icon, shows and focuses it.
void toggle_popup(shell::Shell& shell, const shell::IconRect& icon);

}  // namespace norva
