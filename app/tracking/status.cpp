#include "app/tracking/status.hpp"

#include <algorithm>

namespace quv::app {

std::string_view tracking_state_name(TrackingState state) {
  switch (state) {
    case TrackingState::Tracking:
      return "tracking";
    case TrackingState::Paused:
      return "paused";
    case TrackingState::Disabled:
      break;
  }
  return "disabled";
}

TrackerStatus tracker_status_snapshot(TrackerStatusSlot& slot) {
  auto guard = slot.lock();
  if (guard.poisoned()) return TrackerStatus{};
  return *guard;
}

void write_tracker_status_json(const TrackerStatus& status, json::Writer& writer) {
  writer.begin_object();
  writer.key("state").string(tracking_state_name(status.state));
  writer.key("paused_until_ms").optional_integer(status.paused_until_ms);
  writer.key("session").optional_string(status.session);
  writer.key("focused_app").optional_string(status.focused_app);
  writer.key("accessibility_granted").boolean(status.accessibility_granted);
  writer.key("pending_events").unsigned_integer(status.pending_events);
  writer.key("source_errors").begin_array();
  for (const std::string& error : status.source_errors) writer.string(error);
  writer.end_array();
  writer.end_object();
}

std::string tracker_status_json(const TrackerStatus& status) {
  std::string out;
  json::Writer writer(out);
  write_tracker_status_json(status, writer);
  return out;
}

std::string tracker_status_answer_json(const TrackerStatus& tracker, const UploadStatus& upload) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object().key("tracker");
  write_tracker_status_json(tracker, writer);
  writer.key("upload");
  write_upload_status_json(upload, writer);
  writer.end_object();
  return out;
}

}  // namespace quv::app
