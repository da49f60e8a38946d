#include "app/shell/placement.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace quv::app {

namespace {

int32_t clamp_i32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

int64_t round_half_away(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (rounded >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (rounded < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

fw::PhysicalPosition quick_log_position(const fw::Rect& work_area, double scale) {
  const int64_t width = round_half_away(kQuickLogWidth * scale);
  const int64_t x = int64_t{work_area.position.x} + (int64_t{work_area.size.width} - width) / 2;
  const int64_t y = int64_t{work_area.position.y} + round_half_away(work_area.size.height / 6.0);
  return {clamp_i32(x), clamp_i32(y)};
}

fw::PhysicalPosition capture_position(const fw::Rect& work_area, double scale, std::optional<fw::PhysicalSize> inner) {
  const double width = inner ? inner->width / scale : kCaptureWidth;
  const double height = inner ? inner->height / scale : kCaptureHeight;
  const int64_t margin = round_half_away(24 * scale);
  const int64_t x = int64_t{work_area.position.x} + work_area.size.width + margin - round_half_away(18 * scale) -
                    round_half_away(width * scale);
  const int64_t y = int64_t{work_area.position.y} + work_area.size.height + margin - round_half_away(10 * scale) -
                    round_half_away(height * scale);
  return {clamp_i32(x), clamp_i32(y)};
}

std::optional<fw::Monitor> monitor_under_cursor(const fw::AppHandle& app) {
  if (auto cursor = app.cursor_position()) {
    for (const fw::Monitor& monitor : app.monitors()) {
      if (monitor.area.contains(*cursor)) return monitor;
    }
  }
  return app.primary_monitor();
}

fw::WindowConfig small_window_config(std::string_view label, double width, double height) {
  fw::WindowConfig config;
  config.label = std::string(label);
  config.url = "index.html";
  config.title = "QUV";
  config.width = width;
  config.height = height;
  config.create = true;
  config.resizable = false;
  config.visible = false;
  config.transparent = true;
  config.decorations = false;
  config.always_on_top = true;
  config.skip_taskbar = true;
  config.shadow = false;
  return config;
}

}  // namespace quv::app
