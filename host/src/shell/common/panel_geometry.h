// Where a StatusNotifierItem sits: hosts report only the click point, so the icon's
// rectangle is rebuilt from the panel's strip along the screen edge.
#pragma once

#include <cstdint>

#include "shell/shell.h"

namespace norva::shell::common {

struct PixelRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// `monitor` is the display's frame and `workarea` the part panels leave free, all in
// physical pixels. When the point lies in a panel strip (between the two), the icon is taken
// as a square as thick as the strip, centred on the point along the panel and spanning the
// strip across it. Otherwise the rectangle is the point itself.
IconRect icon_rect_from_point(std::int32_t x, std::int32_t y, PixelRect monitor,
                              PixelRect workarea);

}  // namespace norva::shell::common
