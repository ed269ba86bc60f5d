/*
 * Works out a foreground colour for the tray icon in three separate ways: from a property on the
 * X11 tray's window, from a screenshot of the panel, or from the GTK theme. The first two give
 * nullopt when their source cannot be read, while the theme always yields black or white. Nothing
 * is kept between calls, so a changed panel or theme shows only when asked again.
 */
#include "shell/gtk/tray/panel_colours.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <map>
#include <string>

namespace norva::shell::gtk {

std::optional<Rgb> tray_manager_foreground() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const int screen = gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display));
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  // The selection is named per screen, _NET_SYSTEM_TRAY_S0 for screen 0, and its owner is the
  // window that carries the colours.
  const ::Window owner = XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, selection.c_str(), 0));
  if (owner == None) return std::nullopt;

  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(display);  // the tray may go away between the two calls
  const int status =
      XGetWindowProperty(xdisplay, owner, XInternAtom(xdisplay, "_NET_SYSTEM_TRAY_COLORS", 0), 0,
                         12, False, XA_CARDINAL, &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  std::optional<Rgb> colour;
  if (status == Success && type == XA_CARDINAL && format == 32 && count >= 3 && data) {
    // Format-32 properties arrive as C longs; each channel is 16 bits.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    // The high byte of each 16-bit channel is kept: 0xdada becomes 0xda.
    colour = Rgb{static_cast<std::uint8_t>((values[0] >> 8) & 0xff),
                 static_cast<std::uint8_t>((values[1] >> 8) & 0xff),
                 static_cast<std::uint8_t>((values[2] >> 8) & 0xff)};
  }
  if (data) XFree(data);
  return colour;
}

std::optional<Rgb> sampled_panel_foreground(const GdkRectangle& area) {
  GdkWindow* root = gdk_get_default_root_window();
  if (!root || area.width <= 1 || area.height <= 1) return std::nullopt;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height);
  if (!shot) return std::nullopt;
  // The icon covers a minority of its square, so the commonest colour is the panel's.
  std::map<unsigned, unsigned> counts;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      // Four bits per channel are kept, so slight shading counts as one colour: (0x2f, 0x34, 0x3f)
      // falls under key 0x233.
      ++counts[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
    }
  }
  g_object_unref(shot);
  unsigned best = 0, best_count = 0;
  for (const auto& [key, n] : counts) {
    // On a tie the lowest key wins, since the map runs in ascending order.
    if (n > best_count) best = key, best_count = n;
  }
  // Multiplying by 17 spreads 0..15 over 0..255: key 0x233 gives 34, 51, 51.
  const auto channel = [](unsigned v) { return static_cast<std::uint8_t>((v & 0xf) * 17); };
  return common::contrasting_foreground(Rgb{channel(best >> 8), channel(best >> 4), channel(best)});
}

Rgb theme_foreground() {
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GdkRGBA text{};
  // The probe window is never shown; it only lends a style context to read the theme's text colour
  // from.
  gtk_style_context_get_color(gtk_widget_get_style_context(probe), GTK_STATE_FLAG_NORMAL, &text);
  gtk_widget_destroy(probe);
  const Rgb fg{static_cast<std::uint8_t>(text.red * 255),
               static_cast<std::uint8_t>(text.green * 255),
               static_cast<std::uint8_t>(text.blue * 255)};
  return common::is_light(fg) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

}  // namespace norva::shell::gtk
