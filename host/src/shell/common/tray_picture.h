// A TrayPicture (shell.h) finished for one panel: scaled to the side the panel asks for, its
// shape drawn in the panel's foreground colour over its backdrop.
#pragma once

#include <cstdint>

#include "shell/common/icon_pixmaps.h"
#include "shell/shell.h"

namespace norva::shell::common {

// `image` (RGBA, straight alpha) resampled to size x size by area averaging, each pixel's
// colour weighted by its alpha so that clear pixels lend no colour to their neighbours
// (size > 0). An empty image gives a clear square.
Image resample_rgba(const Image& image, std::uint32_t size);

// size x size RGBA: the picture's shape in `foreground` over its backdrop.
Image finished(const TrayPicture& picture, std::uint32_t size, Rgb foreground);

}  // namespace norva::shell::common
