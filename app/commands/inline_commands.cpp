#include "app/commands/inline_commands.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/commands/app_state.hpp"
#include "app/commands/host_commands.hpp"
#include "app/commands/ui_host.hpp"
#include "app/commands/windows.hpp"
#include "app/tracking/interface_commands.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/os/tracker_tick.hpp"

namespace quv::app {

namespace {

// A conversion that saturates: NaN gives 0, values beyond the range its ends.
int64_t saturating_i64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.223372036854775807e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.223372036854775808e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int64_t rounded(double value) { return saturating_i64(std::round(value)); }

int32_t saturating_i32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

quv::Expected<double, std::string> fit_number(const Json& value) {
  if (!value.is_number()) return quv::unexpected("invalid type: " + fw::detail::json_type_text(value) + ", expected f64");
  return value.get<double>();
}

quv::Expected<bool, std::string> fit_flag(const Json& value) {
  if (!value.is_boolean()) return quv::unexpected("invalid type: " + fw::detail::json_type_text(value) + ", expected a boolean");
  return value.get<bool>();
}

}  // namespace

Placement bottom_right_placement(const fw::Rect& work_area, double scale, double wanted_width, double wanted_height) {
  const int64_t margin = rounded(16 * scale);
  // max() keeps a NaN wish at 0: NaN compares false.
  const int64_t wanted_w = rounded((wanted_width > 0 ? wanted_width : 0) * scale);
  const int64_t wanted_h = rounded((wanted_height > 0 ? wanted_height : 0) * scale);
  const int64_t work_x = work_area.position.x, work_y = work_area.position.y;
  const int64_t work_w = work_area.size.width, work_h = work_area.size.height;
  const int64_t room_across = std::max<int64_t>(saturating_sub(work_w, margin), 1);
  const int64_t room_down = std::max<int64_t>(saturating_sub(work_h, margin), 1);
  const int64_t width = wanted_w <= 0 ? 1 : std::min(wanted_w, room_across);
  const int64_t height = wanted_h <= 0 ? 1 : std::min(wanted_h, room_down);
  const int64_t x = saturating_sub(saturating_sub(work_x + work_w, margin), width);
  const int64_t y = saturating_sub(saturating_sub(work_y + work_h, margin), height);
  return Placement{saturating_i32(x), saturating_i32(y), static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

quv::Expected<Fit, std::string> read_fit(const Json& value) {
  static constexpr std::array<const char*, 3> kFields = {"width", "height", "visible"};
  std::array<const Json*, 3> fields{};
  if (value.is_array()) {
    if (value.size() != 3) {
      return quv::unexpected("invalid length " + std::to_string(value.size()) + ", expected struct Fit with 3 elements");
    }
    for (size_t i = 0; i < 3; ++i) fields[i] = &value[i];
  } else if (value.is_object()) {
    for (size_t i = 0; i < 3; ++i) {
      auto found = value.find(kFields[i]);
      if (found == value.end()) return quv::unexpected(std::string("missing field `") + kFields[i] + "`");
      fields[i] = &*found;
    }
  } else {
    return quv::unexpected("invalid type: " + fw::detail::json_type_text(value) + ", expected struct Fit");
  }
  auto width = fit_number(*fields[0]);
  if (!width) return quv::unexpected(width.error());
  auto height = fit_number(*fields[1]);
  if (!height) return quv::unexpected(height.error());
  auto visible = fit_flag(*fields[2]);
  if (!visible) return quv::unexpected(visible.error());
  return Fit{*width, *height, *visible};
}

Outcome app_info_command(const fw::Invoke& call) {
  auto host = take_state<UiHost>(call, "host");
  if (!host) return host.error();
  const host::ServiceClient& client = *(*host)->client;
  std::string base_url = client.base_url().href();
  while (!base_url.empty() && base_url.back() == '/') base_url.pop_back();
  const host::DeviceInfo& device = client.device();
  const std::optional<WindowKind> kind = window_kind_from_label(call.window.label());
  return Json{{"version", (*host)->version},
              {"os", "linux"},
              {"base_url", base_url},
              {"device", {{"platform", device.platform}, {"name", device.name}, {"app_version", device.app_version}}},
              {"window", window_kind_name(kind.value_or(WindowKind::Main))},
              {"google_sign_in", true}};
}

Outcome tracker_status_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  const TrackerStatus tracker = tracker_status_snapshot(*(*app)->tracker_status);
  const UploadStatus upload = upload_status_snapshot(*(*app)->upload_status);
  return parsed_or_null(tracker_status_answer_json(tracker, upload));
}

Outcome tracking_resume_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  auto status = tracking_resume((*app)->tracker);
  if (!status) return Outcome::failure(std::string(kTrackerUnavailable));
  return parsed_or_null(tracker_status_json(*status));
}

Outcome keywords_set_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  auto keywords = take_arg<std::vector<std::string>>(call, "keywords");
  if (!keywords) return keywords.error();
  // A tracker that has ended loses the list; the page is not told.
  (void)(*app)->tracker.send(tracker_command::Keywords{std::move(*keywords)});
  return Outcome::null();
}

Outcome wifi_open_settings_command(const fw::Invoke&) {
  // The system has no settings page to open for this; the page only needs the call to succeed.
  return Outcome::null();
}

Outcome accessibility_command(const fw::Invoke&) {
  // Nothing to ask of this system: the window and title sources need no grant here.
  return Json(true);
}

Outcome meeting_window_fit_command(const fw::Invoke& call) {
  auto fit = take_arg_with<Fit>(call, "fit", read_fit);
  if (!fit) return fit.error();
  auto window = call.app.get_window("meeting");
  if (!window) return Outcome::failure("window_unavailable");
  if (!fit->visible) {
    (void)window->hide();
    return Outcome::null();
  }
  std::optional<fw::Monitor> monitor;
  if (auto current = window->current_monitor()) monitor = std::move(*current);
  if (!monitor) monitor = call.app.primary_monitor();
  if (monitor) {
    const Placement place = bottom_right_placement(monitor->work_area, monitor->scale_factor, fit->width, fit->height);
    // The framework sizes windows in logical pixels: the physical size divided by the monitor's scale.
    const double scale = monitor->scale_factor > 0 ? monitor->scale_factor : 1.0;
    (void)window->set_size(fw::LogicalSize{place.width / scale, place.height / scale});
    (void)window->set_position(fw::PhysicalPosition{place.x, place.y});
  }
  auto visible = window->is_visible();
  if (!visible || !*visible) (void)window->show();
  return Outcome::null();
}

}  // namespace quv::app
