#include "shell/gtk/tray/xembed_item.h"

#include <string>

#include "shell/gtk/pixbuf.h"

// GtkStatusIcon is deprecated in GTK 3 but remains the only GTK client of the X11 system
// tray, which panels such as tint2, trayer and Xfce's still host.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace norva::shell::gtk {

namespace {

MouseButton button_of(guint button) {
  switch (button) {
    case 2:
      return MouseButton::Middle;
    case 3:
      return MouseButton::Right;
    default:
      return MouseButton::Left;
  }
}

}  // namespace

XembedItem::XembedItem(std::string_view title, ContextMenu& menu,
                       std::function<void(const TrayClick&)> on_click,
                       std::function<void()> on_layout)
    : title_(title),
      menu_(menu),
      on_click_(std::move(on_click)),
      on_layout_(std::move(on_layout)) {}

XembedItem::~XembedItem() {
  if (!icon_) return;
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
}

void XembedItem::set_visible(bool visible) {
  if (!icon_) {
    if (visible) create();
    return;
  }
  if (static_cast<bool>(gtk_status_icon_get_visible(icon_)) != visible) {
    gtk_status_icon_set_visible(icon_, visible);
  }
}

void XembedItem::create() {
  // Shown as it is made, with what it shows set at once.
  icon_ = gtk_status_icon_new();
  gtk_status_icon_set_title(icon_, title_.c_str());
  show_image();
  show_tooltip();
  // The `activate` signal fires on press; the popup belongs to the release.
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_release), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
  auto relayout = +[](GObject*, GParamSpec*, gpointer self) {
    auto* item = static_cast<XembedItem*>(self);
    if (item->on_layout_) item->on_layout_();
  };
  g_signal_connect(icon_, "notify::embedded", G_CALLBACK(relayout), this);
  g_signal_connect(icon_, "size-changed", G_CALLBACK(+[](GtkStatusIcon*, gint, gpointer self) {
                     auto* item = static_cast<XembedItem*>(self);
                     if (item->on_layout_) item->on_layout_();
                     return TRUE;  // the image is redrawn for the new size
                   }),
                   this);
}

bool XembedItem::embedded() const { return icon_ && gtk_status_icon_is_embedded(icon_); }

int XembedItem::size() const { return embedded() ? gtk_status_icon_get_size(icon_) : 0; }

std::optional<GdkRectangle> XembedItem::geometry() const {
  GdkRectangle area{};
  if (!icon_ || !gtk_status_icon_get_geometry(icon_, nullptr, &area, nullptr)) {
    return std::nullopt;
  }
  if (area.width <= 1 || area.height <= 1) return std::nullopt;
  return area;
}

void XembedItem::set_image(const std::optional<Image>& image) {
  if (image_ == image) return;
  image_ = image;
  show_image();
}

void XembedItem::show_image() {
  if (!icon_) return;
  if (!image_ || image_->width == 0 || image_->height == 0) {
    gtk_status_icon_set_from_pixbuf(icon_, nullptr);
    return;
  }
  gtk_status_icon_set_from_pixbuf(icon_, to_pixbuf(*image_).get());
}

void XembedItem::set_tooltip(std::string_view text) {
  tooltip_ = text;
  show_tooltip();
}

void XembedItem::show_tooltip() {
  if (!icon_) return;
  if (tooltip_.empty()) {
    gtk_status_icon_set_has_tooltip(icon_, FALSE);
  } else {
    gtk_status_icon_set_tooltip_text(icon_, tooltip_.c_str());
  }
}

gboolean XembedItem::on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* item = static_cast<XembedItem*>(self);
  if (!item->on_click_) return FALSE;
  TrayClick click{.button = button_of(event->button)};
  // Read the geometry at the click: it is only right once the tray has laid the icon out,
  // and panels move icons around as other items come and go.
  if (auto area = item->geometry()) {
    click.rect = {static_cast<double>(area->x), static_cast<double>(area->y),
                  static_cast<double>(area->width), static_cast<double>(area->height), false};
  } else {
    click.rect = {event->x_root, event->y_root, 0, 0, false};
  }
  item->on_click_(click);
  return FALSE;  // GtkStatusIcon goes on with its own handling
}

void XembedItem::on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
  auto* item = static_cast<XembedItem*>(self);
  gtk_menu_popup(item->menu_.menu(), nullptr, nullptr, gtk_status_icon_position_menu, icon, button,
                 time);
}

}  // namespace norva::shell::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
