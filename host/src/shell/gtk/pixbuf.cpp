/*
 * Copies the pixels into a GBytes that the pixbuf keeps alive, so it can outlive the image; a
 * 32-pixel row takes 32 * 4 = 128 bytes.
 */
#include "shell/gtk/pixbuf.h"

namespace norva::shell::gtk {

ObjectRef<GdkPixbuf> to_pixbuf(const Image& image) {
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  auto pixbuf = ObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width) * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace norva::shell::gtk
