// The GTK backend's tray icon. Where a StatusNotifierWatcher runs on the session bus (the tray of Debian's
// desktops) the icon is a StatusNotifierItem with its menu over dbusmenu: the desktop reports clicks on the icon
// with the point clicked and shows the tooltip. While no watcher holds the item it is a GTK status icon in the
// XEmbed system tray, which gives clicks, the icon's place and a tooltip as well; it stands aside again when a
// watcher appears.
#pragma once

#include <memory>

#include "framework/backend.hpp"

namespace quv::fw::gtk {

Result<std::unique_ptr<NativeTray>> make_tray(const TrayIconSpec& spec, TrayHost& host);

}  // namespace quv::fw::gtk
