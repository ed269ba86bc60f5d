#include "shell/gtk/tray/tray_backend.h"

#include <gtk/gtk.h>

#include "shell/common/icon_pixmaps.h"
#include "shell/common/panel_geometry.h"
#include "shell/common/tray_picture.h"
#include "shell/gtk/tray/context_menu.h"
#include "shell/gtk/tray/dbus_menu.h"
#include "shell/gtk/tray/host_menu_watch.h"
#include "shell/gtk/tray/panel_colours.h"
#include "shell/gtk/tray/sni_item.h"
#include "shell/gtk/tray/sni_watcher.h"
#include "shell/gtk/tray/symbolic_icon.h"
#include "shell/gtk/tray/xembed_item.h"

namespace norva::shell::gtk {

namespace {

// Panels repaint after embedding an icon; reading the panel's colour waits for that.
constexpr guint kSampleDelayMs = 300;

// One item, shown through whichever route the desktop hosts: StatusNotifierItem when a host
// is on the session bus, the X11 system tray otherwise, switching as hosts come and go so
// the desktop never shows it twice.
//
// Linux panels differ in two ways handled here:
// - The icon is drawn in the panel's foreground colour from its alpha channel: a plain black
//   icon vanishes on the dark panels common on Linux.
// - Text cannot replace the icon everywhere. Hosts that show text (XAyatanaLabel, Title) get
//   it beside the icon; the rest keep the icon and get the text as the tooltip. So that
//   what the text says shows on every panel, the host may change the icon too (a
//   TrayPicture in the state). The state comes every second while a timer runs: the icon is
//   redrawn only when its picture changes.
// - The tooltip opens where the pointer rests after a click on the item: right over the popup
//   or the menu it opened. It is withheld while either is open. A host that draws the menu
//   itself may say only that it is about to show it (xfce4-panel): that menu is then open
//   until its window has gone (see HostMenuWatch).
class LinuxTrayItem final : public TrayItem {
 public:
  LinuxTrayItem(TrayItemSpec item_spec, const Options& options)
      : spec_(std::move(item_spec)),
        folder_name_(options.folder_name),
        menu_(spec_.menu, [this](std::string_view entry) { choose(entry); }),
        xembed_(
            options.product_name, menu_, [this](const TrayClick& click) { report(click); },
            [this] { on_xembed_layout(); }),
        host_menu_([this](bool) { show_text(); }) {
    menu_.on_open_changed([this](bool open) {
      own_menu_open_ = open;
      show_text();
    });
  }

  ~LinuxTrayItem() override {
    if (sample_timer_) g_source_remove(sample_timer_);
    if (click_quiet_timer_) g_source_remove(click_quiet_timer_);
    if (settings_) g_signal_handlers_disconnect_by_data(settings_, this);
    watcher_.reset();
    sni_.reset();
    dbus_menu_.reset();
    if (bus_) g_object_unref(bus_);
  }

  void start() {
    settings_ = gtk_settings_get_default();
    if (settings_) {
      auto retheme = +[](GObject*, GParamSpec*, gpointer self) {
        auto* item = static_cast<LinuxTrayItem*>(self);
        item->theme_.reset();
        item->refresh();
      };
      g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(retheme), this);
      g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(retheme),
                       this);
    }

    bool watcher = false;
    GErrorPtr failure;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, failure.out());
    if (!bus_) {
      g_warning("No session bus, using the X11 tray only: %s",
                failure ? failure->message : "unknown error");
    }
    if (bus_ && export_sni()) {
      watcher = SniWatcher::watcher_present(bus_);
      watcher_ = std::make_unique<SniWatcher>(bus_, sni_->bus_name(),
                                              [this](bool hosted) { on_hosted(hosted); });
    }
    // With a watcher on the bus, wait for its answer before showing the X11 icon, so an
    // SNI desktop does not flash a second icon at start.
    xembed_.set_visible(!watcher);
    refresh();
  }

  std::string_view id() const override { return spec_.id; }

  // Comes every second while a timer runs (from both windows, the same state within the
  // same second), so it touches only what changed.
  bool set_state(const TrayState& state) override {
    if (state.picture != state_.picture) {
      state_.picture = state.picture;
      show_icon();
    }
    if (state.text != state_.text) {
      state_.text = state.text;
      show_text();
    }
    return true;
  }

  void set_popup_open(bool open) {
    popup_open_ = open;
    show_text();
  }

 private:
  bool export_sni() {
    dbus_menu_ =
        std::make_unique<DbusMenu>(spec_.menu, [this](std::string_view entry) { choose(entry); });
    dbus_menu_->on_open_changed([this](bool open) {
      host_menu_open_ = open;
      show_text();
    });
    dbus_menu_->on_about_to_show([this] { host_menu_.about_to_show(); });
    SniCallbacks callbacks;
    callbacks.activate = [this](std::int32_t x, std::int32_t y) {
      report({MouseButton::Left, sni_icon_rect(x, y)});
    };
    callbacks.secondary_activate = [this](std::int32_t x, std::int32_t y) {
      report({MouseButton::Middle, sni_icon_rect(x, y)});
    };
    callbacks.context_menu = [this](std::int32_t, std::int32_t) { menu_.popup_at_pointer(); };
    sni_ = std::make_unique<SniItem>(spec_.id, kDbusMenuPath, std::move(callbacks));
    std::optional<Error> failed = dbus_menu_->export_on(bus_);
    if (!failed) failed = sni_->export_on(bus_);
    if (failed) {
      g_warning("StatusNotifierItem unavailable, using the X11 tray only: %s",
                failed->message.c_str());
      sni_.reset();
      dbus_menu_.reset();
      return false;
    }
    if (spec_.icon && !spec_.icon->symbolic_svg.empty()) {
      symbolic_ = std::make_unique<SymbolicIcon>(folder_name_, spec_.icon->symbolic_name,
                                                 spec_.icon->symbolic_svg);
    }
    return true;
  }

  void choose(std::string_view entry) {
    if (spec_.on_menu) spec_.on_menu(entry);
  }

  void report(const TrayClick& click) {
    // The popup a click opens maps a moment later, and a loaded machine can take longer than
    // the panel's tooltip delay: the tooltip is withdrawn from the click on, for a moment,
    // then follows the popup's own state.
    if (click.button == MouseButton::Left) quiet_after_click();
    if (spec_.on_click) spec_.on_click(click);
  }

  void quiet_after_click() {
    if (click_quiet_timer_) g_source_remove(click_quiet_timer_);
    click_quiet_timer_ = g_timeout_add(
        kClickQuietMs,
        [](gpointer self) -> gboolean {
          auto* item = static_cast<LinuxTrayItem*>(self);
          item->click_quiet_timer_ = 0;
          item->show_text();
          return G_SOURCE_REMOVE;
        },
        this);
    show_text();
  }

  void on_hosted(bool hosted) {
    hosted_ = hosted;
    xembed_.set_visible(!hosted);
    refresh();
  }

  void on_xembed_layout() {
    if (sample_timer_) g_source_remove(sample_timer_);
    sample_timer_ = g_timeout_add(
        kSampleDelayMs,
        +[](gpointer self) {
          auto* item = static_cast<LinuxTrayItem*>(self);
          item->sample_timer_ = 0;
          if (auto area = item->xembed_.geometry()) {
            item->sampled_ = sampled_panel_foreground(*area);
          }
          item->refresh();
          return G_SOURCE_REMOVE;
        },
        this);
    refresh();
  }

  // The colour to draw the icon in: the X11 tray's own foreground when it publishes one,
  // else black or white against the panel behind the X11 icon, else from the GTK theme.
  Rgb foreground() {
    if (auto published = tray_manager_foreground()) return *published;
    if (!hosted_ && sampled_) return *sampled_;
    if (!theme_) theme_ = theme_foreground();
    return *theme_;
  }

  void refresh() {
    show_icon();
    show_text();
  }

  void show_text() {
    const bool tooltip = !popup_open_ && !own_menu_open_ && !host_menu_open_ &&
                         !host_menu_.open() && click_quiet_timer_ == 0;
    if (sni_) {
      sni_->set_text(state_.text);
      sni_->set_tooltip_shown(tooltip);
    }
    xembed_.set_tooltip(tooltip ? state_.text : std::string());
  }

  void show_icon() {
    const auto& picture = state_.picture;
    // Created without an icon and given no picture: the item shows its text alone.
    if (!picture && !spec_.icon) return;
    const Rgb colour = foreground();
    if (sni_) {
      SniLook look;
      if (picture) {
        // Only pixmaps: a host given an icon name draws that and ignores them.
        for (std::uint32_t side : common::kPixmapSizes) {
          look.pixmaps.emplace_back(side, common::argb32(common::finished(*picture, side, colour)));
        }
      } else {
        const Image& pixels = spec_.icon->pixels;
        for (std::uint32_t side : common::kPixmapSizes) {
          look.pixmaps.emplace_back(side, common::tinted_argb32(pixels, side, colour));
        }
        if (symbolic_ && (symbolic_dir_.empty() || symbolic_colour_ != colour)) {
          symbolic_dir_ = symbolic_->write(colour);
          symbolic_colour_ = colour;
        }
        if (!symbolic_dir_.empty()) {
          look.icon_name = symbolic_->name();
          look.icon_theme_path = symbolic_dir_;
        }
      }
      sni_->set_look(std::move(look));
    }

    const int size = xembed_.size();
    const int scale = gdk_window_get_scale_factor(gdk_get_default_root_window());
    const std::uint32_t own = picture ? picture->shape.width : spec_.icon->pixels.width;
    const auto side = size > 0 ? static_cast<std::uint32_t>(size * scale) : own;
    xembed_.set_image(picture ? common::finished(*picture, side, colour)
                              : common::tinted(spec_.icon->pixels, side, colour));
  }

  // Hosts report only the click point (root-window pixels); the rectangle comes from the
  // panel strip the point lies in.
  static IconRect sni_icon_rect(std::int32_t x, std::int32_t y) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {static_cast<double>(x), static_cast<double>(y), 0, 0, true};
    GdkMonitor* monitor = nullptr;
    int scale = 1;
    if (x == 0 && y == 0) {
      // Some hosts send no position: the pointer is still where the click was.
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      int px = 0, py = 0;
      if (pointer) gdk_device_get_position(pointer, nullptr, &px, &py);
      monitor = gdk_display_get_monitor_at_point(display, px, py);
      scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
      x = px * scale;
      y = py * scale;
    } else {
      monitor = gdk_display_get_monitor_at_point(display, x, y);
      scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
      if (scale > 1) monitor = gdk_display_get_monitor_at_point(display, x / scale, y / scale);
    }
    if (!monitor) return {static_cast<double>(x), static_cast<double>(y), 0, 0, true};
    GdkRectangle frame{}, work{};
    gdk_monitor_get_geometry(monitor, &frame);
    gdk_monitor_get_workarea(monitor, &work);
    auto physical = [scale](const GdkRectangle& r) {
      return common::PixelRect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
    };
    return common::icon_rect_from_point(x, y, physical(frame), physical(work));
  }

  TrayItemSpec spec_;
  std::string folder_name_;
  TrayState state_;  // as the host last set it
  bool popup_open_ = false;
  bool own_menu_open_ = false;   // our GTK menu (the X11 tray's, or ContextMenu's)
  bool host_menu_open_ = false;  // the host's, as it reports it (Event "opened", "closed")
  static constexpr guint kClickQuietMs = 1500;
  guint click_quiet_timer_ = 0;  // the tooltip is withdrawn while it runs
  ContextMenu menu_;
  XembedItem xembed_;
  HostMenuWatch host_menu_;  // the host's, where it reports only its showing
  GtkSettings* settings_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::unique_ptr<DbusMenu> dbus_menu_;
  std::unique_ptr<SniItem> sni_;
  std::unique_ptr<SniWatcher> watcher_;
  std::unique_ptr<SymbolicIcon> symbolic_;
  std::string symbolic_dir_;
  Rgb symbolic_colour_;
  bool hosted_ = false;
  std::optional<Rgb> sampled_;  // black or white against the panel behind the X11 icon
  std::optional<Rgb> theme_;
  guint sample_timer_ = 0;
};

}  // namespace

void set_tray_popup_open(TrayItem& item, bool open) {
  static_cast<LinuxTrayItem&>(item).set_popup_open(open);
}

std::variant<std::unique_ptr<TrayItem>, Error> create_tray_item(TrayItemSpec item_spec,
                                                                const Options& options) {
  if (!gdk_display_get_default()) return Error{"no display to show the tray item on"};
  auto item = std::make_unique<LinuxTrayItem>(std::move(item_spec), options);
  item->start();
  return std::unique_ptr<TrayItem>(std::move(item));
}

}  // namespace norva::shell::gtk
