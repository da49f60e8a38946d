// The tracker's public face: what it does, until when a pause lasts, the session and application in front, how
// many events wait for upload and which sources fail. The tracker thread keeps the latest in a shared slot.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/upload/upload_status.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sync/mutex.hpp"

namespace quv::app {

enum class TrackingState : uint8_t { Tracking, Paused, Disabled };

// "tracking", "paused", "disabled".
std::string_view tracking_state_name(TrackingState state);

struct TrackerStatus {
  TrackingState state = TrackingState::Disabled;
  std::optional<int64_t> paused_until_ms;
  std::optional<std::string> session;  // "active", "locked", "asleep"
  std::optional<std::string> focused_app;
  bool accessibility_granted = true;
  uint64_t pending_events = 0;
  std::vector<std::string> source_errors;  // "{kind}: {error}"
  bool operator==(const TrackerStatus&) const = default;
};

// The one status slot: written by the tracker thread, read by any thread.
using TrackerStatusSlot = sync::Mutex<TrackerStatus>;

// A copy of the stored status; the default status when the slot is poisoned.
TrackerStatus tracker_status_snapshot(TrackerStatusSlot& slot);

// {"state","paused_until_ms","session","focused_app","accessibility_granted","pending_events","source_errors"}
void write_tracker_status_json(const TrackerStatus& status, json::Writer& writer);
std::string tracker_status_json(const TrackerStatus& status);

// The answer of "tracker_status": {"tracker": the status, "upload": the upload loop's status}.
std::string tracker_status_answer_json(const TrackerStatus& tracker, const UploadStatus& upload);

}  // namespace quv::app
