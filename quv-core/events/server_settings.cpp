#include "quv-core/events/server_settings.hpp"

#include <limits>

#include "quv-core/time/time.hpp"

namespace quv::server_settings {
namespace {

json::Result<std::optional<Tracking>> read_tracking(const json::Value& settings) {
  const json::Value* tracking = json::find_member(settings, "tracking");
  if (tracking == nullptr || tracking->is_null()) return std::optional<Tracking>{};
  if (auto object = json::expect_object(*tracking, "tracking"); !object) return unexpected(object.error());
  auto paused = json::get_bool(*tracking, "paused");
  if (!paused) return unexpected(paused.error());
  auto changed_at = json::get_optional_string(*tracking, "changed_at");
  if (!changed_at) return unexpected(changed_at.error());
  return std::optional<Tracking>{Tracking{*paused, std::move(*changed_at)}};
}

}  // namespace

json::Result<Response> read_response(std::string_view body) {
  auto value = json::parse(body);
  if (!value) return unexpected(value.error());
  if (auto object = json::expect_object(*value, "settings answer"); !object) return unexpected(object.error());
  auto settings = json::member(*value, "settings");
  if (!settings) return unexpected(settings.error());
  if (auto object = json::expect_object(**settings, "settings"); !object) return unexpected(object.error());
  auto tracking = read_tracking(**settings);
  if (!tracking) return unexpected(tracking.error());
  return Response{Settings{std::move(*tracking)}};
}

std::optional<int64_t> local_change_time_ms(const Tracking& tracking, std::optional<int64_t> clock_offset_ms) {
  if (!tracking.changed_at) return std::nullopt;
  const std::optional<int64_t> changed = parse_rfc3339_ms(*tracking.changed_at);
  if (!changed || !clock_offset_ms) return changed;
  int64_t shifted = 0;
  if (__builtin_add_overflow(*changed, *clock_offset_ms, &shifted)) {
    return *clock_offset_ms > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return shifted;
}

std::string tracking_patch_body(bool paused) {
  return paused ? R"({"tracking":{"paused":true}})" : R"({"tracking":{"paused":false}})";
}

}  // namespace quv::server_settings
