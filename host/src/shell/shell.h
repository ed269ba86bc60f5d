// The web-view shell: the only surface the host's own logic (src/lib) sees.
// One backend per platform lives in a folder beside this file (gtk/).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norva::shell {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A display's frame in physical pixels.
struct Monitor {
  Position position;
  Size size;
};

// Every window operation answers whether it worked; callers in src/lib ignore
// failures where the behaviour says so.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;
  virtual bool show() = 0;
  virtual bool hide() = 0;
  virtual bool focus() = 0;
  virtual std::optional<bool> is_visible() const = 0;
  virtual std::optional<double> scale_factor() const = 0;
  virtual std::optional<Size> outer_size() const = 0;  // physical pixels
  // nullopt: the question failed; an engaged empty optional: no display.
  virtual std::optional<std::optional<Monitor>> current_monitor() const = 0;
  virtual bool set_outer_position(Position physical) = 0;
};

// RGBA pixels, row-major, 4 bytes per pixel, straight alpha.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Image&) const = default;
};

struct MenuEntry {
  std::string id;
  std::string text;
  bool enabled = true;
  // Set for a check item: asked for its state whenever the menu opens or an entry is chosen.
  std::function<bool()> checked;
};

// Rectangle of the tray icon on screen. `physical` says whether the numbers
// are physical pixels (true) or logical points (false).
struct IconRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool physical = true;
};

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
  IconRect rect;
};

class TrayItem {
 public:
  virtual ~TrayItem() = default;
  virtual std::string_view id() const = 0;
  // Empty title: no title.
  virtual bool set_title(std::string_view title) = 0;
  // nullopt removes the icon. `template_image`: draw in the panel's own colour.
  virtual bool set_icon(const std::optional<Image>& icon, bool template_image) = 0;
};

struct TrayItemSpec {
  std::string id;
  std::vector<MenuEntry> menu;
  bool menu_on_left_click = false;
  std::optional<Image> icon;
  bool icon_is_template = false;
  std::function<void(std::string_view entry_id)> on_menu;
  std::function<void(const TrayEvent&)> on_event;
};

// An error the host can show or return: empty message means success.
struct Error {
  std::string message;
};

enum class WindowEventKind { CloseRequested, Focused, Other };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Other;
  bool focused = false;  // for Focused: the new focus state
  // For CloseRequested: call to keep the window open.
  std::function<void()> prevent_close;
};

enum class ActivationPolicy { Regular, Accessory };

class Shell {
 public:
  virtual ~Shell() = default;
  virtual Window* window(std::string_view label) = 0;  // nullptr when missing
  virtual TrayItem* tray(std::string_view id) = 0;     // nullptr when missing
  virtual std::optional<Error> create_tray(TrayItemSpec item_spec) = 0;
  virtual void set_activation_policy(ActivationPolicy policy) = 0;
  // Ask the event loop to end with `status`; false when it cannot be asked.
  virtual bool request_exit(int status) = 0;
  // Clean up and end the process at once.
  [[noreturn]] virtual void exit_now(int status) = 0;
};

}  // namespace norva::shell
