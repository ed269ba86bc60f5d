/*
 * Wraps image bytes linked into the executable as a span, a tray icon and a window image, decoding
 * the PNGs anew on each call.
 */
#include "lib/tray/menu_bar_icon.h"

#include <string>

#include "shell/common/png.h"

// Generated at build time from the icon files (menu_bar_icon.cmake).
extern "C" const std::uint8_t norva_menu_bar_icon_png[];
// An array declared without a bound has no sizeof here, so its length comes as a symbol of its
// own.
extern "C" const std::size_t norva_menu_bar_icon_png_size;
extern "C" const std::uint8_t norva_tray_symbolic_svg[];
extern "C" const std::size_t norva_tray_symbolic_svg_size;
extern "C" const std::uint8_t norva_window_icon_png[];
extern "C" const std::size_t norva_window_icon_png_size;

namespace norva {

std::span<const std::uint8_t> menu_bar_icon_png() {
  return {norva_menu_bar_icon_png, norva_menu_bar_icon_png_size};
}

std::optional<shell::TrayIcon> tray_icon() {
  auto pixels = shell::common::decode_png(menu_bar_icon_png());
  if (!pixels) return std::nullopt;
  // The SVG is copied by explicit length, so it needs no terminating NUL.
  return shell::TrayIcon{
      .pixels = std::move(*pixels),
      .symbolic_name = "norva-symbolic",
      .symbolic_svg = std::string(reinterpret_cast<const char*>(norva_tray_symbolic_svg),
                                  norva_tray_symbolic_svg_size),
  };
}

std::optional<shell::Image> decode_window_icon() {
  return shell::common::decode_png({norva_window_icon_png, norva_window_icon_png_size});
}

}  // namespace norva
