#include <algorithm>
#include <span>
#include <type_traits>

#include "app/tracking/tracker.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/outbox/operations.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kTrackerLog{kTrackingLogTarget};

using settings::StoredPause;

// The next tick samples the window, call and place blocks at once; the flush keeps its time.
void rearm_samplers(TrackerState& state, int64_t now_ms) {
  for (Schedule* schedule : {&state.window_schedule, &state.call_schedule, &state.place_schedule}) {
    schedule->due_ms = std::min(schedule->due_ms, now_ms);
  }
}

std::vector<NewEvent> stop_spans(TrackerState& state, int64_t now_ms) {
  if (!state.started) return {};
  state.started = false;
  state.away_flushed = false;
  return prune_before_start(close_open_spans(state, now_ms), state.tracking_since_ms);
}

void end_pause(TrackerState& state, int64_t now_ms) {
  state.pause = StoredPause{false, std::nullopt, now_ms, true};
  rearm_samplers(state, now_ms);
}

std::vector<NewEvent> pause_until(TrackerState& state, int64_t end, int64_t now_ms) {
  if (end <= now_ms) {
    end_pause(state, now_ms);
    return {};
  }
  state.pause = StoredPause{true, end, now_ms, true};
  return stop_spans(state, now_ms);
}

// A pause held locally is examined again: ended when its end has come, otherwise kept within 48 hours of now.
std::vector<NewEvent> check_held_pause(TrackerState& state, int64_t now_ms) {
  StoredPause& pause = state.pause;
  if (!pause.paused) {
    rearm_samplers(state, now_ms);
    return {};
  }
  if (pause.until_ms && *pause.until_ms <= now_ms) {
    end_pause(state, now_ms);
    return {};
  }
  const int64_t cap = saturating_add(now_ms, PAUSE_LIMIT_MS);
  pause.until_ms = pause.until_ms ? std::min(*pause.until_ms, cap) : cap;
  return stop_spans(state, now_ms);
}

std::vector<NewEvent> apply_server_tracking(TrackerState& state, const tracker_command::ServerTracking& message,
                                            int64_t now_ms) {
  // A time from the service that lies ahead of this computer's clock is taken as now, so that it cannot outrank
  // the user's later changes here.
  std::optional<int64_t> changed_at = message.changed_at;
  if (changed_at) changed_at = std::min(*changed_at, now_ms);

  StoredPause& pause = state.pause;
  bool taken = false;
  int64_t at = now_ms;
  if (!pause.pending) {
    taken = message.paused != pause.paused;
    at = changed_at.value_or(now_ms);
  } else if (changed_at && (!pause.changed_at_ms || *changed_at > *pause.changed_at_ms)) {
    taken = true;
    at = *changed_at;
  }
  if (!taken) return check_held_pause(state, now_ms);

  if (!message.paused) {
    pause = StoredPause{false, std::nullopt, at, false};
    rearm_samplers(state, now_ms);
    return {};
  }
  const int64_t end = saturating_add(at, PAUSE_LIMIT_MS);
  if (end <= now_ms) {
    // The service's pause has run out: ending it here makes the change pending, so the service learns of it.
    end_pause(state, now_ms);
    return {};
  }
  pause = StoredPause{true, std::min(end, saturating_add(now_ms, PAUSE_LIMIT_MS)), at, false};
  return stop_spans(state, now_ms);
}

void apply_places(Tracker& tracker, settings::PlaceList places, int64_t now_ms) {
  TrackerState& state = tracker.state;
  if (places.on == state.places_on && places.places == state.places) return;
  if (tracker.app.settings) settings::settings_store_set(*tracker.app.settings, settings::kPlacesKey, to_value(places));
  if (!places.on || places.places.empty()) state.wifi_reading.reset();
  state.places_on = places.on;
  state.places = std::move(places.places);
  state.place_schedule.due_ms = std::min(state.place_schedule.due_ms, now_ms);
}

void apply_session(Tracker& tracker, std::optional<std::string> user_id, int64_t now_ms) {
  if (user_id == tracker.owner) return;
  TrackerState& state = tracker.state;
  state.enabled = false;
  // Stored, or refused, for the account they were recorded under.
  store_recorded_events(tracker, stop_spans(state, now_ms));
  tracker.owner = std::move(user_id);
  if (tracker.owner) {
    state.enabled = true;
    rearm_samplers(state, now_ms);
  }
}

}  // namespace

Tracker make_tracker(TrackerApp app, Outbox outbox, std::shared_ptr<UploadWake> upload_wake,
                     std::shared_ptr<TrackerStatusSlot> status, std::shared_ptr<Clock> clock,
                     const settings::DesktopSettings& settings, int64_t now_ms) {
  Tracker tracker{make_tracker_state(now_ms), std::nullopt, settings.pause, {}, std::nullopt, std::move(app),
                  std::move(outbox), std::move(upload_wake), std::move(status), std::move(clock)};
  TrackerState& state = tracker.state;
  state.keywords = normalize_keywords(settings.keywords);
  state.privacy = merge_privacy_lists(settings.privacy.excluded, settings.privacy.private_);
  state.places = settings.places.places;
  state.places_on = settings.places.on;

  const StoredPause& stored = settings.pause;
  if (!stored.paused) {
    state.pause = StoredPause{false, std::nullopt, stored.changed_at_ms, stored.pending};
  } else {
    const int64_t base = stored.changed_at_ms.value_or(now_ms);
    const int64_t limit = saturating_add(base, PAUSE_LIMIT_MS);
    const int64_t end = stored.until_ms ? std::min(*stored.until_ms, limit) : limit;
    if (end > now_ms) {
      state.pause = StoredPause{true, std::min(end, saturating_add(now_ms, PAUSE_LIMIT_MS)), stored.changed_at_ms,
                                stored.pending};
    } else {
      state.pause = StoredPause{false, std::nullopt, now_ms, true};
    }
  }
  return tracker;
}

void store_recorded_events(Tracker& tracker, const std::vector<NewEvent>& events) {
  if (events.empty()) return;
  if (!tracker.owner) {
    kTrackerLog.warn("{} event(s) recorded while signed out: not stored", events.size());
    return;
  }
  auto db = tracker.outbox.lock();
  if (db.poisoned()) {
    kTrackerLog.error("outbox lock poisoned: events not stored");
    return;
  }
  auto stored = outbox_insert(*db, *tracker.owner, events);
  if (stored) return;
  switch (stored.error().kind()) {
    case OutboxError::Kind::NotOwner:
      kTrackerLog.warn("{} event(s) of an earlier session not stored: the outbox is another account's", events.size());
      break;
    case OutboxError::Kind::Invalid:
      // One invalid event refuses the whole batch: store the others one by one.
      for (const NewEvent& event : events) {
        auto one = outbox_insert(*db, *tracker.owner, std::span<const NewEvent>(&event, 1));
        if (!one) kTrackerLog.warn("{}", outbox_error_text(one.error()));
      }
      break;
    default:
      kTrackerLog.error("{}", outbox_error_text(stored.error()));
      break;
  }
}

bool handle_tracker_command(Tracker& tracker, TrackerCommand command) {
  namespace message = tracker_command;
  const int64_t now_ms = tracker.clock->now_ms();
  TrackerState& state = tracker.state;
  sync::ReplySender<TrackerStatus>* status_reply = nullptr;

  if (auto* refresh = std::get_if<message::Refresh>(&command)) {
    (void)refresh;
    rearm_samplers(state, now_ms);
  } else if (auto* pause = std::get_if<message::PauseUntil>(&command)) {
    const int64_t end = std::min(pause->until, saturating_add(now_ms, PAUSE_LIMIT_MS));
    store_recorded_events(tracker, pause_until(state, end, now_ms));
    tracker.upload_wake->notify_one();
    status_reply = &pause->reply;
  } else if (auto* resume = std::get_if<message::Resume>(&command)) {
    state.pause = settings::StoredPause{false, std::nullopt, now_ms, true};
    rearm_samplers(state, now_ms);
    tracker.upload_wake->notify_one();
    status_reply = &resume->reply;
  } else if (auto* server = std::get_if<message::ServerTracking>(&command)) {
    store_recorded_events(tracker, apply_server_tracking(state, *server, now_ms));
  } else if (auto* synced = std::get_if<message::PauseSynced>(&command)) {
    if (state.pause.pending && synced->paused == state.pause.paused) state.pause.pending = false;
  } else if (auto* pending = std::get_if<message::PendingPause>(&command)) {
    pending->reply.send(state.pause.pending ? std::optional<bool>(state.pause.paused) : std::nullopt);
  } else if (auto* privacy = std::get_if<message::Privacy>(&command)) {
    PrivacyRules rules = merge_privacy_lists(privacy->excluded, privacy->private_);
    if (tracker.app.settings) {
      settings::settings_store_set(*tracker.app.settings, settings::kPrivacyKey,
                                   to_value(settings::PrivacyLists{rules.excluded, rules.private_}));
    }
    state.privacy = std::move(rules);
    rearm_samplers(state, now_ms);
    status_reply = &privacy->reply;
  } else if (auto* keywords = std::get_if<message::Keywords>(&command)) {
    state.keywords = normalize_keywords(keywords->keywords);
    // The list is kept as the user wrote it, entries the rules drop included.
    if (tracker.app.settings) {
      settings::settings_store_set(*tracker.app.settings, settings::kKeywordsKey,
                                   settings::keywords_value(keywords->keywords));
    }
  } else if (auto* places = std::get_if<message::Places>(&command)) {
    apply_places(tracker, std::move(places->places), now_ms);
  } else if (auto* session = std::get_if<message::Session>(&command)) {
    apply_session(tracker, std::move(session->user_id), now_ms);
  } else if (auto* shutdown = std::get_if<message::Shutdown>(&command)) {
    store_recorded_events(tracker, stop_spans(state, now_ms));
    publish_tracker_status(tracker, now_ms);
    shutdown->reply.send(TrackerDone{});
    return false;
  }

  TrackerStatus status = publish_tracker_status(tracker, now_ms);
  if (status_reply) status_reply->send(std::move(status));
  return true;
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
