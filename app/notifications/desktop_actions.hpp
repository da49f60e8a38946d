// What the notifications do to the rest of the program: bring up the main or quick-log window, tell the pages,
// set the tray icon's tooltip and read the tracker's state. The set-up fills it from the framework; tests record.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/handle.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app {

struct DesktopActions {
  std::function<void()> show_main_window;
  std::function<void()> open_quick_log_window;
  // To the window `label`, or to every window when it is none.
  std::function<void(std::optional<std::string_view> label, std::string_view event, const json::Value& payload)> emit;
  // Sets the tooltip of the tray icon "main"; false when that icon does not exist.
  std::function<bool(const std::string& tooltip)> set_tray_tooltip;
  // "tracking", "paused" or "disabled"; none when the tracker's state is not available.
  std::function<std::optional<std::string>()> tracker_state;
};

// Windows and events through the framework (the quick-log window through the shell's opener), the tracker's
// state through the managed AppState. The tray icon belongs to the shell, which sets `set_tray_tooltip`; without
// it no tooltip is set.
DesktopActions framework_desktop_actions(const fw::AppHandle& app);

}  // namespace quv::app
