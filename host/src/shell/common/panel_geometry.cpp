/*
 * Finds the panel strip a click fell in by comparing the point with the monitor's and workarea's
 * edges, and sizes the icon by that strip's thickness.
 */
#include "shell/common/panel_geometry.h"

namespace norva::shell::common {

IconRect icon_rect_from_point(std::int32_t x, std::int32_t y, PixelRect monitor,
                              PixelRect workarea) {
  const double px = x, py = y;
  const double m_left = monitor.x, m_top = monitor.y;
  const double m_right = m_left + monitor.width, m_bottom = m_top + monitor.height;
  const double w_left = workarea.x, w_top = workarea.y;
  const double w_right = w_left + workarea.width, w_bottom = w_top + workarea.height;

  const bool inside = px >= m_left && px < m_right && py >= m_top && py < m_bottom;
  // An all-zero workarea would otherwise pass the bottom test and make the whole monitor a strip.
  const bool usable = workarea.width > 0 && workarea.height > 0;
  if (inside && usable) {
    // With a 1920x1080 monitor at 0,0 and a workarea starting at y = 32, a click at (1800, 10)
    // gives a 32-pixel square at (1784, 0). Corners shared by two strips go to the horizontal one,
    // tested first.
    if (py < w_top) {  // panel along the top
      const double t = w_top - m_top;
      return {px - t / 2, m_top, t, t, true};
    }
    if (py >= w_bottom) {  // along the bottom
      const double t = m_bottom - w_bottom;
      return {px - t / 2, w_bottom, t, t, true};
    }
    if (px < w_left) {  // down the left side
      const double t = w_left - m_left;
      return {m_left, py - t / 2, t, t, true};
    }
    if (px >= w_right) {  // down the right side
      const double t = m_right - w_right;
      return {w_right, py - t / 2, t, t, true};
    }
  }
  return {px, py, 0, 0, true};
}

}  // namespace norva::shell::common
