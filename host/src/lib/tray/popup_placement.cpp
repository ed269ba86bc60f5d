#include "lib/tray/popup_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/config.h"

namespace norva {

namespace {

// A scale factor that is not a positive number would collapse or mirror the layout.
double usable_scale(const std::optional<double>& scale) {
  if (scale && std::isfinite(*scale) && *scale > 0) return *scale;
  return 1.0;
}

}  // namespace

std::int32_t to_pixel(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

shell::Position place_popup(const PopupPlacementInput& input) {
  const double s = usable_scale(input.scale_factor);
  const double k = input.icon.physical ? 1.0 : s;
  const double icon_x = input.icon.x * k;
  const double icon_y = input.icon.y * k;
  const double icon_w = input.icon.width * k;
  const double icon_h = input.icon.height * k;

  const std::uint32_t w = input.popup_size ? input.popup_size->width : POPUP_FALLBACK_WIDTH;
  const std::uint32_t h = input.popup_size ? input.popup_size->height : POPUP_FALLBACK_HEIGHT;

  double x = icon_x + icon_w * 0.5 - w * 0.5;
  double y = icon_y + icon_h + POPUP_ICON_GAP * s;

  if (input.display && *input.display) {
    const shell::Monitor& display = **input.display;
    const double left = display.position.x + POPUP_EDGE_MARGIN * s;
    const std::int64_t last_whole =
        std::int64_t{display.position.x} + std::int64_t{display.size.width} - std::int64_t{w};
    double right = static_cast<double>(last_whole) - POPUP_EDGE_MARGIN * s;
    if (right < left) right = left;
    x = std::min(right, std::max(left, x));

    // A panel at the bottom: below the icon the popup would leave the display, and there is
    // more room above the icon than below it.
    const double top = display.position.y;
    const double bottom = top + display.size.height;
    const double above = icon_y - POPUP_ICON_GAP * s - h;
    if (y + h > bottom && icon_y - top > bottom - (icon_y + icon_h)) y = above;
  }

  return {to_pixel(x), to_pixel(y)};
}

void toggle_popup(shell::Shell& shell, const shell::IconRect& icon) {
  shell::Window* popup = shell.window(config::popup_window);
  if (!popup) return;
  if (popup->is_visible().value_or(false)) {
    popup->hide();
    return;
  }
  // Its page loads after main's has drawn, unless a click comes first.
  popup->load_page();
  PopupPlacementInput input{icon, popup->scale_factor(), popup->outer_size(),
                            popup->current_monitor()};
  popup->set_outer_position(place_popup(input));
  popup->show();
  popup->focus();
}

}  // namespace norva
