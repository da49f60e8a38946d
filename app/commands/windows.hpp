// The interface's five windows: their kinds and labels, showing the main window at an interface path, showing the
// small windows by kind, and the meeting window's settings.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/handle.hpp"

namespace quv::app {

enum class WindowKind : uint8_t { Main = 0, QuickLog = 1, Tray = 2, Meeting = 3, Capture = 4 };

inline constexpr std::array<WindowKind, 5> kWindowKinds = {WindowKind::Main, WindowKind::QuickLog, WindowKind::Tray,
                                                          WindowKind::Meeting, WindowKind::Capture};

// "main", "quick-log", "tray", "meeting", "capture".
std::string_view window_label(WindowKind kind);
// main, quick_log, tray, meeting, capture: the kind's value in commands and answers.
std::string_view window_kind_name(WindowKind kind);
// The kind of a window label (byte for byte); none for any other label.
std::optional<WindowKind> window_kind_from_label(std::string_view label);
// The kind of a command value (exactly one of the five, case-sensitive).
std::optional<WindowKind> window_kind_from_name(std::string_view name);

inline constexpr std::string_view kNavigateEvent = "navigate";
inline constexpr std::string_view kMeetingSettingsEvent = "meeting://settings";
inline constexpr std::string_view kTrayPath = "/tray";

// A path the interface may be sent to: 1 to 256 bytes, "/" first but not "//", no "..", and only ASCII letters,
// digits and & - . / = ? _.
bool is_app_path(std::string_view path);

// Sends "navigate" {path} to the windows labelled `label`, held for a page that does not listen yet.
fw::Result<> emit_navigate(const fw::AppHandle& app, std::string_view label, std::string_view path);

// "main" as it is or, when it is gone (another program destroyed it on the display), a new one made from its
// configuration entry: whatever opens or shows the main window gets one. The framework's error when none can be
// made. Any thread.
fw::Result<fw::Window> main_window(const fw::AppHandle& app);

// Un-minimises, shows and focuses "main" (a new one when it is gone), then sends it "navigate" with the path. The
// first step that fails ends it with the framework's error.
fw::Result<> show_main_window_at(const fw::AppHandle& app, std::optional<std::string_view> path);

// The openers of the windows that code builds, which live with the application shell and the meeting capture.
// Their set-up puts one value under management (`app.manage(SmallWindowOpeners{...})`); an opener that is not
// there yet does nothing.
struct SmallWindowOpeners {
  std::function<void(const fw::AppHandle&)> open_quick_log;  // open_quick_log_window
  std::function<void(const fw::AppHandle&)> open_capture;    // open_capture_note
  std::function<void(const fw::AppHandle&)> create_meeting;  // meeting_window_create
};

// Shows a small window by kind (never main): the quick-log and capture windows through their openers, the tray
// popup from its configuration entry placed over the tray icon and sent "navigate" "/tray", the meeting window
// with its settings.
fw::Result<> show_small_window(const fw::AppHandle& app, WindowKind kind);

// Builds the meeting window when needed, sends it "meeting://settings", then shows and focuses it; failures are
// ignored.
void meeting_settings_open(const fw::AppHandle& app);

// Where the tray popup of outer size `size` goes over a tray icon at `tray`: centred above the icon (below it when
// there is no room above), kept inside the monitor that holds the icon's corner.
fw::PhysicalPosition tray_centre_position(fw::PhysicalSize size, const fw::Rect& tray,
                                          const std::vector<fw::Monitor>& monitors);

}  // namespace quv::app
