#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "quv-core/os/identify.hpp"
#include "quv-core/os/tracker_rules.hpp"

namespace quv {

void emit_piece(std::vector<NewEvent>& out, int64_t start, int64_t end, EventData data) {
  if (end <= start) return;  // every piece needs a positive length
  out.push_back(NewEvent{start, saturating_sub(end, start), std::move(data)});
}

namespace {

void emit_away(std::vector<NewEvent>& out, int64_t start, int64_t end, AfkStatus status) {
  emit_piece(out, start, end, DesktopAfkData{status});
}

bool same_span_data(const DesktopWindowData& a, const DesktopWindowData& b) { return a == b; }
bool same_span_data(const DesktopCallData& a, const DesktopCallData& b) { return a == b; }
bool same_span_data(const PlaceEventData& a, const PlaceEventData& b) {
  return a.place_id && b.place_id && *a.place_id == *b.place_id && a.via == b.via;
}

// Gap, replacement and re-cut of one window, call or place track, given the block's new data.
template <class T>
void update_track(SpanTrack<T>& track, std::optional<T> data, int64_t now_ms, std::vector<NewEvent>& out) {
  if (track.last_tick_ms &&
      (now_ms < *track.last_tick_ms || saturating_sub(now_ms, *track.last_tick_ms) > track.gap_ms)) {
    if (track.open) {
      OpenSpan<T> open = std::move(*track.open);
      track.open.reset();
      emit_piece(out, open.started_at_ms, *track.last_tick_ms, std::move(open.data));
    }
  }
  track.last_tick_ms = now_ms;

  if (!track.open || !data || !same_span_data(*data, track.open->data)) {
    if (track.open) {
      OpenSpan<T> open = std::move(*track.open);
      track.open.reset();
      emit_piece(out, open.started_at_ms, now_ms, std::move(open.data));
    }
    if (data) track.open = OpenSpan<T>{std::move(*data), now_ms};
    return;
  }
  if (saturating_sub(now_ms, track.open->started_at_ms) >= track.recut_ms) {
    emit_piece(out, track.open->started_at_ms, now_ms, track.open->data);
    track.open->started_at_ms = now_ms;
  }
}

uint8_t event_monitor(uint8_t monitor) { return std::clamp<uint8_t>(monitor, 1, 16); }

// The sleep interval handed out since the last window block: the open away span ends at the suspend, and the
// suspended time becomes asleep pieces.
void apply_sleep_interval(AwayTrack& away, const SleepInterval& sleep, std::vector<NewEvent>& out) {
  const int64_t suspend = sleep.start_ms;
  const int64_t resume = sleep.end_ms;
  if (away.status && away.started_at_ms < resume && suspend < resume) {
    const AfkStatus old = *away.status;
    const int64_t end = std::min(away.end_ms, suspend);
    away.status.reset();
    emit_away(out, away.started_at_ms, end, old);
    if (old == AfkStatus::Active) {
      // Between the last confirmed activity and the suspend the user was away.
      const int64_t until = std::min(away.last_tick_ms.value_or(away.end_ms), suspend);
      const int64_t from = std::max(end, away.started_at_ms);
      emit_away(out, from, until, AfkStatus::Afk);
    }
  }
  int64_t from = std::max(suspend, saturating_sub(resume, SLEEP_LOOKBACK_MS));
  while (from < resume) {
    const int64_t end = std::min(saturating_add(from, SLEEP_PIECE_MS), resume);
    emit_away(out, from, end, AfkStatus::Asleep);
    from = end;
  }
}

std::optional<DesktopWindowData> window_data_of(TrackerState& state, const WindowSample& sample) {
  std::string app = clip_utf16_200(sample.app);
  if (app.empty()) {
    state.window_cache.reset();
    return std::nullopt;
  }
  const std::optional<std::string> domain =
      is_browser(app) ? domain_from_address(sample.title) : std::optional<std::string>();
  PrivacyClass privacy = privacy_class(state.privacy, app, std::nullopt);
  if (privacy == PrivacyClass::Shown && domain) privacy = privacy_class(state.privacy, app, domain);
  const uint8_t monitor = event_monitor(sample.monitor);

  std::optional<DesktopWindowData> data;
  if (privacy == PrivacyClass::Private) {
    data = DesktopWindowData{"private", {}, std::nullopt, monitor};
  } else if (privacy == PrivacyClass::Shown) {
    data = DesktopWindowData{app, match_title_keywords(state.keywords, sample.title), domain, monitor};
  }
  state.window_cache = WindowCache{std::move(app), domain};
  return data;
}

}  // namespace

void apply_away_rules(AwayTrack& away, std::optional<AfkStatus> status, std::optional<int64_t> last_input_ms,
                      int64_t now_ms, std::vector<NewEvent>& out) {
  const int64_t a = away.started_at_ms;
  const int64_t b = away.end_ms;

  // A clock set back, or a block that did not run for a while, ends the open span where it was last seen.
  const bool clock_back = away.last_tick_ms && now_ms < *away.last_tick_ms;
  const bool stale = away.status && (away.last_tick_ms ? (now_ms < b || saturating_sub(now_ms, *away.last_tick_ms) >
                                                                            away.gap_ms)
                                                       : now_ms < b);
  if (clock_back || stale) {
    if (away.status) emit_away(out, a, b, *away.status);
    away.status.reset();
  }
  away.last_tick_ms = now_ms;

  if (!status) {
    if (away.status) {
      const int64_t end = *away.status == AfkStatus::Active ? away.end_ms : std::max(away.end_ms, now_ms);
      emit_away(out, away.started_at_ms, end, *away.status);
      away.status.reset();
    }
    return;
  }
  const AfkStatus next = *status;
  const std::optional<int64_t> li =
      last_input_ms ? std::optional<int64_t>(std::min(*last_input_ms, now_ms)) : std::nullopt;

  if (!away.status) {
    away.status = next;
    away.started_at_ms = away.end_ms = now_ms;
    return;
  }
  const AfkStatus current = *away.status;
  if (current == next) {
    int64_t t = std::max(li.value_or(now_ms), away.end_ms);
    if (next != AfkStatus::Active) t = now_ms;
    if (saturating_sub(t, away.started_at_ms) >= away.recut_ms) {
      emit_away(out, away.started_at_ms, t, next);
      away.started_at_ms = t;
    }
    away.end_ms = t;
    return;
  }
  if (current == AfkStatus::Active) {
    const int64_t t1 = li ? std::max(*li, away.end_ms) : away.end_ms;
    const int64_t te = std::min(t1, now_ms);
    emit_away(out, away.started_at_ms, te, AfkStatus::Active);
    if (next == AfkStatus::Afk) {
      // The idle minutes before the switch count as away.
      away.started_at_ms = te;
      away.end_ms = now_ms;
    } else {
      if (t1 < now_ms) emit_away(out, te, now_ms, AfkStatus::Afk);
      away.started_at_ms = away.end_ms = now_ms;
    }
    away.status = next;
    return;
  }
  if (next == AfkStatus::Active) {
    // The active span begins at the last input, when the user came back.
    const int64_t t = std::max(li.value_or(now_ms), away.end_ms);
    const int64_t te = std::min(t, now_ms);
    emit_away(out, away.started_at_ms, te, current);
    away.started_at_ms = away.end_ms = te;
    away.status = AfkStatus::Active;
    return;
  }
  emit_away(out, away.started_at_ms, now_ms, current);
  away.started_at_ms = away.end_ms = now_ms;
  away.status = next;
}

void run_window_block(TrackerState& state, TrackerSources& sources, int64_t now_ms, TickResult& result) {
  std::vector<NewEvent>& out = result.events;

  if (std::optional<SleepInterval> sleep = sources.session->take_sleep_interval()) {
    apply_sleep_interval(state.away, *sleep, out);
  }

  PlatformResult<SessionState> session = sources.session->session_state();
  if (session) {
    state.session = *session;
  } else {
    result.errors.push_back(SourceError{SourceKind::Idle, session.error()});
    state.session.reset();
  }

  PlatformResult<uint64_t> idle = sources.session->idle_ms();
  std::optional<int64_t> last_input;
  std::optional<uint64_t> idle_time;
  if (idle) {
    idle_time = *idle;
    const int64_t idle_ms = *idle > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                                ? std::numeric_limits<int64_t>::max()
                                : static_cast<int64_t>(*idle);
    last_input = saturating_sub(now_ms, idle_ms);
  }

  std::optional<AfkStatus> status;
  bool sample_window = true;
  if (state.session) {
    switch (*state.session) {
      case SessionState::Active:
        if (idle_time) {
          status = *idle_time < static_cast<uint64_t>(ACTIVE_IDLE_LIMIT_MS) ? AfkStatus::Active : AfkStatus::Afk;
        } else {
          result.errors.push_back(SourceError{SourceKind::Idle, idle.error()});
        }
        break;
      case SessionState::Locked:
      case SessionState::Asleep:
        status = *state.session == SessionState::Locked ? AfkStatus::Locked : AfkStatus::Asleep;
        state.window_cache.reset();
        sample_window = false;
        break;
    }
  }

  std::optional<DesktopWindowData> window;
  if (sample_window) {
    PlatformResult<std::optional<WindowSample>> sample = sources.window->foreground_sample();
    if (!sample) {
      state.window_cache.reset();
      result.errors.push_back(SourceError{SourceKind::Window, sample.error()});
    } else if (!sample->has_value()) {
      state.window_cache.reset();
    } else {
      window = window_data_of(state, **sample);
    }
  }

  apply_away_rules(state.away, status, last_input, now_ms, out);
  update_track(state.window, std::move(window), now_ms, out);

  // Locking or suspending hands everything open to the outbox at once, once per locked or asleep period.
  if (state.session == SessionState::Locked || state.session == SessionState::Asleep) {
    if (!state.away_flushed) {
      std::vector<NewEvent> pieces = flush_open_spans(state, now_ms);
      std::move(pieces.begin(), pieces.end(), std::back_inserter(out));
      result.flush = true;
    }
    state.away_flushed = true;
  } else {
    state.away_flushed = false;
  }
}

void run_call_block(TrackerState& state, TrackerSources& sources, int64_t now_ms, TickResult& result) {
  std::optional<DesktopCallData> call;
  PlatformResult<MediaUse> media = sources.media->media_in_use();
  if (!media) {
    result.errors.push_back(SourceError{SourceKind::MicrophoneAndCamera, media.error()});
  } else if (media->mic || media->camera) {
    std::vector<std::string> names;
    names.reserve(media->apps.size());
    for (const std::string& app : media->apps) names.push_back(normalize_name(app));
    auto chosen = std::find_if(names.begin(), names.end(), [](const std::string& n) { return is_meeting_app(n); });
    if (chosen == names.end()) {
      chosen = std::find_if(names.begin(), names.end(), [](const std::string& n) { return is_browser(n); });
    }
    if (chosen != names.end()) {
      std::optional<std::string> domain;
      if (state.window_cache && state.window_cache->app == *chosen) domain = state.window_cache->domain;
      switch (privacy_class(state.privacy, *chosen, domain)) {
        case PrivacyClass::Excluded:
          break;
        case PrivacyClass::Private:
          call = DesktopCallData{"private", media->mic, media->camera};
          break;
        case PrivacyClass::Shown:
          call = DesktopCallData{*chosen, media->mic, media->camera};
          break;
      }
    }
  }
  update_track(state.call, std::move(call), now_ms, result.events);
}

void run_place_block(TrackerState& state, TrackerSources& sources, int64_t now_ms, TickResult& result) {
  std::optional<PlaceEventData> place;
  if (state.places_on && !state.places.empty()) {
    PlatformResult<WifiReading> reading = sources.wifi->current_wifi_ssid();
    if (!reading) {
      result.errors.push_back(SourceError{SourceKind::Wifi, reading.error()});
      state.wifi_reading.reset();
    } else {
      state.wifi_reading = *reading;
      if (const std::optional<std::string>& ssid = reading->ssid) {
        for (const settings::WifiPlace& candidate : state.places) {
          if (std::find(candidate.wifi_names.begin(), candidate.wifi_names.end(), *ssid) !=
              candidate.wifi_names.end()) {
            place = PlaceEventData{candidate.id, PlaceVia::Wifi};
            break;
          }
        }
      }
    }
  } else {
    state.wifi_reading.reset();
  }
  update_track(state.place, std::move(place), now_ms, result.events);
}

}  // namespace quv
