// What the tray item shows while the page tells it the running timer: the page's title as
// text, and while a timer runs the running icon at the title's minute.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "shell/shell.h"

namespace norva {

// Drawn large and scaled down by the backend to the panel's size: twice the stopwatch's own
// 64 px, so the progress ring stays sharp on panels of up to 128 physical pixels.
inline constexpr std::uint32_t kRunningIconSide = 128;

class TrayFace {
 public:
  // `template_icon`: the item's own icon, drawn as the running icon's shape; nullopt: the item
  // has no icon and shows its text alone.
  explicit TrayFace(std::optional<shell::Image> template_icon);

  // `title` is the page's ("● name · H:MM:SS" while a timer runs, empty when none does). The
  // text is tray_text(title); a title's end that is no running time draws minute 0. The icon
  // is drawn once a minute, so a state asked for every second costs a copy.
  shell::TrayState state(std::string_view title);

 private:
  std::optional<shell::Image> template_;
  std::optional<std::pair<int, shell::TrayPicture>> drawn_;  // the last minute drawn
};

// The program's tray item shows `title` (the page's `update_menu_bar_title`); nothing when
// the item does not exist.
void show_tray_title(shell::Shell& shell, std::string_view title);

}  // namespace norva
