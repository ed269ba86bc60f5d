// Renderings of the tray icon for panels: resampled to the sizes hosts ask for and drawn in
// the panel's foreground colour from the image's alpha channel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shell/shell.h"

namespace norva::shell::common {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Sizes offered as StatusNotifierItem pixmaps: the common panel heights.
inline constexpr std::array<std::uint32_t, 6> kPixmapSizes{16, 22, 24, 32, 48, 64};

// The image's alpha resampled to size x size by area averaging (size > 0).
std::vector<std::uint8_t> resample_alpha(const Image& image, std::uint32_t size);

// size x size RGBA, every pixel in `colour`, alpha taken from the image.
Image tinted(const Image& image, std::uint32_t size, Rgb colour);

// size x size ARGB32 in network byte order (A, R, G, B per pixel), as IconPixmap carries it.
std::vector<std::uint8_t> tinted_argb32(const Image& image, std::uint32_t size, Rgb colour);

// The image's pixels as ARGB32 in network byte order, for drawings already in their colours.
std::vector<std::uint8_t> argb32(const Image& image);

// Whether a colour is on the light side (relative luminance above one half).
bool is_light(Rgb colour);

// Black or white, whichever reads better on `background`.
Rgb contrasting_foreground(Rgb background);

}  // namespace norva::shell::common
