// The account's tracking state as the service reports it in GET /v1/me/settings, and the PATCH body that writes a
// local pause back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quv-core/json/json.hpp"

namespace quv::server_settings {

struct Tracking {
  bool paused = false;
  std::optional<std::string> changed_at;  // RFC 3339 text as the service sent it; absent and null alike
  bool operator==(const Tracking&) const = default;
};

struct Settings {
  std::optional<Tracking> tracking;  // absent and null alike: the answer carries no tracking state
  bool operator==(const Settings&) const = default;
};

struct Response {
  Settings settings;
  bool operator==(const Response&) const = default;
};

// Reads the answer body. Unknown members are skipped at every level; a repeated member, a missing `settings` or
// `paused`, or a value of the wrong type refuses the whole answer.
json::Result<Response> read_response(std::string_view body);

// The change time to hand the tracker: `changed_at` parsed as RFC 3339 and moved onto the local clock by
// `clock_offset_ms` (the local receive time of the answer minus the service's date, when the answer carried one).
// Absent, null or unparseable text gives nothing; the paused flag is still used without it.
std::optional<int64_t> local_change_time_ms(const Tracking& tracking, std::optional<int64_t> clock_offset_ms);

// {"tracking":{"paused":true}} or {"tracking":{"paused":false}}.
std::string tracking_patch_body(bool paused);

}  // namespace quv::server_settings
