// A tray icon as the Linux desktops' tray hosts take it: a StatusNotifierItem (org.kde.StatusNotifierItem) on the
// session bus, its menu served through libdbusmenu-glib (com.canonical.dbusmenu). The host shows the icon, the
// tooltip and the menu, and reports clicks on the icon with the point clicked. The item registers with the
// desktop's StatusNotifierWatcher, again whenever a watcher appears, and tells its owner whether one holds it, so
// that the owner can stand in while none does. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/menu.hpp"

namespace quv::fw::gtk {

class StatusNotifierItem {
 public:
  struct Callbacks {
    // A click on the icon: Activate (left), SecondaryActivate (middle) or ContextMenu (right), at a screen point.
    std::function<void(MouseButton button, PhysicalPosition point)> clicked;
    // An entry of the host's menu was clicked.
    std::function<void(const std::string& item_id)> chosen;
    // A watcher holds the item (true), or none runs or it refused the item (false).
    std::function<void(bool held)> held;
  };

  // The item with its menu, registering as soon as a watcher is there; none when the session bus can't be reached.
  // `icon_dir` holds the icon as "<icon_name>.png" for hosts that read icons by name.
  static std::unique_ptr<StatusNotifierItem> create(const TrayIconSpec& spec, const std::string& icon_dir,
                                                    const std::string& icon_name, Callbacks callbacks);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void set_tooltip(const std::string& tooltip);
  // The menu entry's enabled state (an item or a submenu); false when there is no such entry.
  bool set_item_enabled(const std::string& item_id, bool enabled);
  // Into the top level of the menu at `position` (past the end appends).
  void insert_item(size_t position, const MenuItem& item);

  struct State;

 private:
  explicit StatusNotifierItem(std::shared_ptr<State> state);
  // Shared with the bus's callbacks, which hold it weakly: a call that arrives after the item went finds nothing.
  std::shared_ptr<State> state_;
};

}  // namespace quv::fw::gtk
