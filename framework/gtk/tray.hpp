// The GTK backend's tray icon: an Ayatana application indicator (a StatusNotifierItem on the session bus) with a
// GTK menu. Indicators offer their menu on a click and report no clicks of their own, so no icon event comes from
// here.
#pragma once

#include <memory>

#include "framework/backend.hpp"

namespace quv::fw::gtk {

Result<std::unique_ptr<NativeTray>> make_tray(const TrayIconSpec& spec, TrayHost& host);

}  // namespace quv::fw::gtk
