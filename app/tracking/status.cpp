#include "app/tracking/status.hpp"

#include <algorithm>

#include "app/tracking/tracker.hpp"
#include "quv-core/outbox/operations.hpp"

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

namespace {

std::string_view session_name(SessionState session) {
  switch (session) {
    case SessionState::Active:
      return "active";
    case SessionState::Locked:
      return "locked";
    case SessionState::Asleep:
      break;
  }
  return "asleep";
}

uint64_t pending_event_count(const Outbox& outbox) {
  auto guard = outbox.lock();
  if (guard.poisoned()) return 0;
  Expected<int64_t, OutboxError> count = outbox_pending_count(*guard);
  if (!count || *count < 0) return 0;
  return static_cast<uint64_t>(*count);
}

}  // namespace

TrackerStatus publish_tracker_status(Tracker& tracker, int64_t now_ms) {
  TrackerState& state = tracker.state;
  settings::StoredPause& pause = state.pause;

  if (pause != tracker.saved_pause) {
    if (tracker.app.settings) settings::settings_store_set(*tracker.app.settings, settings::kPauseKey, to_value(pause));
    tracker.saved_pause = pause;
  }

  TrackerStatus status;
  if (!state.enabled) {
    status.state = TrackingState::Disabled;
    if (pause.paused) status.paused_until_ms = pause.until_ms;
  } else if (pause.paused) {
    const int64_t cap = saturating_add(now_ms, PAUSE_LIMIT_MS);
    const int64_t end = pause.until_ms.value_or(cap);
    if (end > now_ms) {
      pause.until_ms = std::min(end, cap);
      status.state = TrackingState::Paused;
      status.paused_until_ms = pause.until_ms;
    } else {
      // Written to the store at the next publication, which runs after the next tick or command.
      pause = settings::StoredPause{false, std::nullopt, now_ms, true};
      status.state = TrackingState::Tracking;
    }
  } else {
    status.state = TrackingState::Tracking;
  }

  if (status.state == TrackingState::Tracking && state.started) {
    if (state.window_cache &&
        privacy_class(state.privacy, state.window_cache->app, state.window_cache->domain) != PrivacyClass::Excluded) {
      status.focused_app = state.window_cache->app;
    }
    if (state.session) status.session = std::string(session_name(*state.session));
  }
  status.pending_events = pending_event_count(tracker.outbox);
  for (const SourceError& error : tracker.last_errors) status.source_errors.push_back(error.message());
  status.accessibility_granted = true;

  bool changed = false;
  {
    auto slot = tracker.status->lock();
    if (slot.poisoned()) return status;
    changed = *slot != status;
    *slot = status;
  }
  if (changed && tracker.app.events) {
    (void)tracker.app.events->emit(kTrackerStatusEvent, tracker_status_json(status));
  }
  return status;
}

}  // namespace quv::app
