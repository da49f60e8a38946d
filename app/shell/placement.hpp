// Where the small windows go: the quick-log window a sixth down the middle of the work area, the capture window
// near its bottom-right corner, both on the monitor under the mouse cursor. All in physical pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/handle.hpp"
#include "framework/config.hpp"

namespace quv::app {

inline constexpr double kQuickLogWidth = 608;
inline constexpr double kQuickLogHeight = 360;
inline constexpr double kCaptureWidth = 388;
inline constexpr double kCaptureHeight = 180;

// The nearest integer, halves away from zero; beyond the 64-bit range it saturates; NaN gives 0.
int64_t round_half_away(double value);

fw::PhysicalPosition quick_log_position(const fw::Rect& work_area, double scale);

// `inner` is the window's inner size in physical pixels, when it can be read.
fw::PhysicalPosition capture_position(const fw::Rect& work_area, double scale, std::optional<fw::PhysicalSize> inner);

// A small window of the page "index.html": borderless, transparent, above the others, not in the task bar, made
// hidden and shown once placed.
fw::WindowConfig small_window_config(std::string_view label, double width, double height);

// The monitor holding the mouse cursor, else the primary one; none when neither is known.
std::optional<fw::Monitor> monitor_under_cursor(const fw::AppHandle& app);

}  // namespace quv::app
