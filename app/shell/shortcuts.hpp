// The two global shortcuts: quick log ("Alt+Backquote") and capture ("Ctrl+Alt+Backquote"). A change registers the
// new accelerator before it lets go of the old one, so a refused accelerator leaves the working shortcut in place;
// only a registered accelerator is saved for the next start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/handle.hpp"
#include "framework/plugins/global_shortcut.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/sync/mutex.hpp"

namespace quv::app {

inline constexpr std::string_view kQuickLogDefaultShortcut = "Alt+Backquote";
inline constexpr std::string_view kCaptureDefaultShortcut = "Ctrl+Alt+Backquote";

struct ShortcutStatus {
  std::string accelerator;
  bool registered = false;
  bool operator==(const ShortcutStatus&) const = default;
};

// {"accelerator","registered"}
std::string shortcut_status_json(const ShortcutStatus& status);

// The two managed states: the accelerator last stored and whether it is registered now.
struct QuickLogShortcut {
  sync::Mutex<ShortcutStatus> pair;
};
struct CaptureShortcut {
  sync::Mutex<ShortcutStatus> pair;
};

// A copy of the pair; the default, unregistered, when the lock is poisoned.
ShortcutStatus shortcut_status(sync::Mutex<ShortcutStatus>& state, std::string_view default_accelerator);

using ShortcutAction = std::function<void(const fw::AppHandle&)>;

// (Re)registers one kind of shortcut with `requested`; the action runs on each press, never on release.
ShortcutStatus register_shortcut(const fw::AppHandle& app, sync::Mutex<ShortcutStatus>& state,
                                 std::string_view default_accelerator, const std::string& requested,
                                 ShortcutAction action);

ShortcutStatus register_quick_log_shortcut(const fw::AppHandle& app, const std::string& requested);
ShortcutStatus register_capture_shortcut(const fw::AppHandle& app, const std::string& requested);

// The registration at start: the stored accelerators, or the defaults when none is stored.
void register_shortcuts_at_start(const fw::AppHandle& app, const settings::DesktopSettings& loaded);

enum class ShortcutKind { QuickLog, Capture };

// The bodies of "quick_log_shortcut_get" / "capture_shortcut_get".
ShortcutStatus shortcut_get(const fw::AppHandle& app, ShortcutKind kind);
// The bodies of the two set commands: an absent, empty or blank accelerator means the default; a registered one
// is saved (null for the default).
ShortcutStatus shortcut_set(const fw::AppHandle& app, ShortcutKind kind, const std::optional<std::string>& accelerator);

}  // namespace quv::app
