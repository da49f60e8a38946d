// The quick-log window: a small borderless window on top, opened by the shortcut, the tray, the commands and the
// capture note, for a signed-in user; a signed-out one gets the main window, where signing in happens.
#pragma once

#include <string_view>

#include "framework/handle.hpp"

namespace quv::app {

// Shortcuts and the quick-log window.
inline constexpr std::string_view kShortcutLogTarget = "quv_desktop_lib::shortcut";
inline constexpr std::string_view kQuickLogLabel = "quick-log";
inline constexpr std::string_view kQuickLogOpenEvent = "quick-log://open";

// Whether the interface host says a user is signed in; false while it is missing. Read without a lock.
bool signed_in(const fw::AppHandle& app);

fw::WindowConfig quick_log_window_config();

// Builds the window when it is missing, places it on the cursor's monitor, shows and focuses it and tells its page.
// Failures are logged.
void open_quick_log_window(const fw::AppHandle& app);

}  // namespace quv::app
