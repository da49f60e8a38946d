// Tray icons of the program: made on the main thread, changed from any thread. A change asked for on another thread
// is queued for the main thread and answers at once: the main thread may itself be waiting for the caller (a tray
// item that waits for the tracker, whose status change updates the tray), so waiting for it could deadlock.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/handle.hpp"
#include "framework/menu.hpp"

namespace quv::fw {

class TrayIcon {
 public:
  TrayIcon(std::weak_ptr<detail::Core> core, std::string id) : core_(std::move(core)), id_(std::move(id)) {}

  const std::string& id() const { return id_; }
  Result<> set_tooltip(std::string tooltip) const;
  // An item or a submenu of the menu, by id.
  Result<> set_item_enabled(std::string item_id, bool enabled) const;
  // Into the top level of the menu at `position`, counted from 0.
  Result<> insert_item(size_t position, MenuItem item) const;

 private:
  std::weak_ptr<detail::Core> core_;
  std::string id_;
};

using TrayMenuHandler = std::function<void(const AppHandle& app, const std::string& item_id)>;
using TrayIconHandler = std::function<void(const AppHandle& app, const TrayIconEvent& event)>;

// Builds the icon with its menu (on the main thread; from another thread this waits for it). Menu choices and icon
// events reach the handlers on the main thread. An id already in use fails.
Result<TrayIcon> create_tray_icon(const AppHandle& app, TrayIconSpec spec, TrayMenuHandler on_menu,
                                  TrayIconHandler on_icon);

// The icon with this id, while it exists.
std::optional<TrayIcon> tray_by_id(const AppHandle& app, std::string_view id);

}  // namespace quv::fw
