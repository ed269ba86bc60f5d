// Norva's fixed settings: identity, window definitions and where the page comes from.
// Everything here is decided at build time; nothing is read at run time.
#pragma once

#include <array>
#include <string_view>

#include "lib/version.h"
#include "shell/shell.h"

namespace norva::config {

inline constexpr std::string_view product_name = "Norva";
inline constexpr std::string_view app_id = "dev.norva.Norva";
inline constexpr std::string_view package_name = "norva-app";
// The folders under the user's data, cache and runtime directories.
inline constexpr std::string_view folder_name = "norva";
// The page's script reaches the host as window.webkit.messageHandlers.norva.
inline constexpr std::string_view bridge_name = "norva";

// The page's own origin. Both windows load from it so that they share local storage.
inline constexpr std::string_view embedded_origin = "norva://localhost";
#ifdef NORVA_DEV_SERVER
inline constexpr std::string_view page_origin = "http://localhost:1420";
inline constexpr bool developer_tools = true;
#else
inline constexpr std::string_view page_origin = embedded_origin;
inline constexpr bool developer_tools = false;
#endif

inline constexpr std::string_view tray_id = "main-tray";

inline constexpr std::string_view main_window = "main";
inline constexpr std::string_view popup_window = "popup";

// Created in this order at start-up.
inline constexpr std::array<shell::WindowDefinition, 2> windows{{
    {.label = main_window,
     .page = "index.html",
     .title = product_name,
     .width = 800,
     .height = 600,
     .resizable = true,
     .visible = true,
     .decorations = true,
     .transparent = false,
     .always_on_top = false,
     .skip_taskbar = false},
    {.label = popup_window,
     .page = "index.html?mode=popup",
     .title = product_name,  // never shown: the popup has no title bar
     .width = 320,
     .height = 400,
     .resizable = false,
     .visible = false,
     .decorations = false,
     .transparent = true,
     .always_on_top = true,
     .skip_taskbar = true,
     .opens_at_tray = true},
}};

}  // namespace norva::config
