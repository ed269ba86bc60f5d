#include "lib/tray/tray_state.h"

#include "lib/config.h"
#include "lib/tray/menu_bar_icon.h"
#include "lib/tray/running_icon.h"
#include "lib/tray/tray_text.h"

namespace norva {

TrayFace::TrayFace(std::optional<shell::Image> template_icon)
    : template_(std::move(template_icon)) {}

shell::TrayState TrayFace::state(std::string_view title) {
  shell::TrayState state{.text = tray_text(title)};
  // The page's title is its word on whether a timer runs: empty means none does.
  if (title.empty() || !template_) return state;
  const int minute = running_minute(title).value_or(0);
  if (!drawn_ || drawn_->first != minute) {
    drawn_.emplace(minute, running_icon(*template_, kRunningIconSide, minute));
  }
  state.picture = drawn_->second;
  return state;
}

void show_tray_title(shell::Shell& shell, std::string_view title) {
  auto* item = shell.tray(config::tray_id);
  if (!item) return;
  // One item, so one face, over the item's own icon.
  static TrayFace face([] {
    auto icon = tray_icon();
    return icon ? std::optional(std::move(icon->pixels)) : std::nullopt;
  }());
  item->set_state(face.state(title));
}

}  // namespace norva
