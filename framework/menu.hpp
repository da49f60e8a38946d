// Tray icons and their menus as values, and the two sides of a tray between the core and a backend.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config.hpp"
#include "framework/types.hpp"

namespace quv::fw {

struct MenuItem {
  enum class Kind { Item, Submenu, Separator };
  Kind kind = Kind::Item;
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
  std::vector<MenuItem> items;  // a submenu's entries

  static MenuItem item(std::string id, std::string text, bool enabled = true) {
    return MenuItem{Kind::Item, std::move(id), std::move(text), enabled, {}};
  }
  static MenuItem submenu(std::string id, std::string text, std::vector<MenuItem> items) {
    return MenuItem{Kind::Submenu, std::move(id), std::move(text), true, std::move(items)};
  }
  static MenuItem separator() { return MenuItem{Kind::Separator, {}, {}, true, {}}; }
  bool operator==(const MenuItem&) const = default;
};

// An item or a submenu at any depth, by id; none for an absent id.
MenuItem* find_menu_item(std::vector<MenuItem>& items, std::string_view id);
// Whether a click on the item does something: it exists and it and every submenu above it are enabled.
bool menu_item_clickable(const std::vector<MenuItem>& items, std::string_view id);
// Every item and submenu has an id, and no two share one (separators have none).
Result<> check_menu_ids(const std::vector<MenuItem>& items);

struct TrayIconSpec {
  std::string id;  // "main"
  std::string system_name;  // how the desktop knows the icon; filled from the application's identifier
  std::string tooltip;  // also the icon's title, which keeps this first text
  Icon icon;  // RGBA, rows top to bottom
  std::vector<MenuItem> menu;
};

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };

struct TrayIconEvent {
  std::string id;  // the icon's
  TrayEventKind kind = TrayEventKind::Click;
  MouseButton button = MouseButton::Left;
  bool released = true;  // clicks: the button went up (false: down)
  PhysicalPosition position;
  std::optional<Rect> rect;  // the icon's place on screen, when the system tells it
};

// The core's side of a tray: the backend calls these on the main thread.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual void on_menu_item(const std::string& tray_id, const std::string& item_id) = 0;
  virtual void on_icon_event(const TrayIconEvent& event) = 0;
};

// A tray icon of the system with its menu. Main thread only.
class NativeTray {
 public:
  virtual ~NativeTray() = default;
  virtual Result<> set_tooltip(const std::string& tooltip) = 0;
  // An item or a submenu by id, at any depth.
  virtual Result<> set_item_enabled(const std::string& item_id, bool enabled) = 0;
  // Inserts an entry into the top level of the menu at `position` (counted from 0; past the end appends).
  virtual Result<> insert_item(size_t position, const MenuItem& item) = 0;
};

}  // namespace quv::fw
