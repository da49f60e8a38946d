// The tick's frame: gating by sign-in and pause, the four schedules, and the span machinery that every span kind
// shares. What each block reads and makes of it is in tracker_rules.hpp.
#include "quv-core/os/tracker_tick.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "quv-core/os/tracker_rules.hpp"

namespace quv {

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return difference;
}

bool schedule_is_due(const Schedule& schedule, int64_t now_ms) {
  const int64_t ahead = saturating_sub(schedule.due_ms, now_ms);
  return !(ahead > 0 && ahead <= schedule.every_ms);
}

namespace {

// Re-arms the schedule when it is due; whether it was.
bool take_if_due(Schedule& schedule, int64_t now_ms) {
  if (!schedule_is_due(schedule, now_ms)) return false;
  schedule.due_ms = saturating_add(now_ms, schedule.every_ms);
  return true;
}

void lower_due_to(Schedule& schedule, int64_t now_ms) { schedule.due_ms = std::min(schedule.due_ms, now_ms); }

template <class T>
void close_track(SpanTrack<T>& track, int64_t at, std::vector<NewEvent>& out) {
  if (track.open) {
    OpenSpan<T> open = std::move(*track.open);
    track.open.reset();
    emit_piece(out, open.started_at_ms, at, std::move(open.data));
  }
  track.last_tick_ms.reset();
}

template <class T>
void flush_track(SpanTrack<T>& track, int64_t at, std::vector<NewEvent>& out) {
  if (!track.open || at <= track.open->started_at_ms) return;
  emit_piece(out, track.open->started_at_ms, at, track.open->data);
  track.open->started_at_ms = at;
}

}  // namespace

TrackerState make_tracker_state(int64_t now_ms) {
  TrackerState state;
  state.tracking_since_ms = now_ms;
  state.window_schedule.due_ms = now_ms;
  state.call_schedule.due_ms = now_ms;
  state.flush_schedule.due_ms = now_ms;
  state.place_schedule.due_ms = now_ms;
  return state;
}

int64_t next_due_ms(const TrackerState& state) {
  return std::min({state.window_schedule.due_ms, state.call_schedule.due_ms, state.flush_schedule.due_ms,
                   state.place_schedule.due_ms});
}

std::vector<NewEvent> close_open_spans(TrackerState& state, int64_t at) {
  std::vector<NewEvent> pieces;
  AwayTrack& away = state.away;
  if (away.status) {
    const int64_t end = *away.status == AfkStatus::Active ? away.end_ms : std::max(away.end_ms, at);
    emit_piece(pieces, away.started_at_ms, end, DesktopAfkData{*away.status});
    away.status.reset();
  }
  away.last_tick_ms.reset();
  close_track(state.window, at, pieces);
  close_track(state.call, at, pieces);
  close_track(state.place, at, pieces);
  state.window_cache.reset();
  state.session.reset();
  return pieces;
}

std::vector<NewEvent> flush_open_spans(TrackerState& state, int64_t at) {
  std::vector<NewEvent> pieces;
  AwayTrack& away = state.away;
  if (away.status) {
    const int64_t end = *away.status == AfkStatus::Active ? away.end_ms : std::max(away.end_ms, at);
    if (end > away.started_at_ms) {
      emit_piece(pieces, away.started_at_ms, end, DesktopAfkData{*away.status});
      away.started_at_ms = end;
    }
    away.end_ms = end;
  }
  flush_track(state.window, at, pieces);
  flush_track(state.call, at, pieces);
  flush_track(state.place, at, pieces);
  return pieces;
}

std::vector<NewEvent> prune_before_start(std::vector<NewEvent> events, int64_t t) {
  std::vector<NewEvent> kept;
  kept.reserve(events.size());
  for (NewEvent& event : events) {
    const int64_t end = saturating_add(event.started_at_ms, event.duration_ms);
    if (end <= t) continue;
    if (event.started_at_ms < t) {
      event.duration_ms = saturating_sub(end, t);
      event.started_at_ms = t;
    }
    kept.push_back(std::move(event));
  }
  return kept;
}

TickResult tracker_tick(TrackerState& state, TrackerSources& sources, int64_t now_ms) {
  TickResult result;
  bool tracking = state.enabled;

  if (tracking && state.pause.paused) {
    const int64_t cap = saturating_add(now_ms, PAUSE_LIMIT_MS);
    const int64_t end = state.pause.until_ms.value_or(cap);
    if (now_ms < end) {
      state.pause.until_ms = std::min(end, cap);
      tracking = false;
    } else {
      state.pause = settings::StoredPause{false, std::nullopt, now_ms, true};
    }
  }

  if (!tracking) {
    if (state.started) {
      state.started = false;
      state.away_flushed = false;
      result.events = prune_before_start(close_open_spans(state, now_ms), state.tracking_since_ms);
    }
    take_if_due(state.window_schedule, now_ms);
    take_if_due(state.call_schedule, now_ms);
    result.flush = take_if_due(state.flush_schedule, now_ms);
    take_if_due(state.place_schedule, now_ms);
    result.next_due_ms = next_due_ms(state);
    return result;
  }

  bool window_due = false;
  if (!state.started) {
    state.started = true;
    state.tracking_since_ms = now_ms;
    lower_due_to(state.window_schedule, now_ms);
    lower_due_to(state.call_schedule, now_ms);
    lower_due_to(state.place_schedule, now_ms);
    state.window_schedule.due_ms = saturating_add(now_ms, state.window_schedule.every_ms);
    window_due = true;
  } else {
    window_due = take_if_due(state.window_schedule, now_ms);
  }
  const bool call_due = take_if_due(state.call_schedule, now_ms);
  const bool flush_due = take_if_due(state.flush_schedule, now_ms);
  const bool place_due = take_if_due(state.place_schedule, now_ms);

  if (window_due) run_window_block(state, sources, now_ms, result);
  if (call_due) run_call_block(state, sources, now_ms, result);
  if (place_due) run_place_block(state, sources, now_ms, result);
  if (flush_due) {
    std::vector<NewEvent> pieces = flush_open_spans(state, now_ms);
    std::move(pieces.begin(), pieces.end(), std::back_inserter(result.events));
    result.flush = true;
  }
  result.events = prune_before_start(std::move(result.events), state.tracking_since_ms);
  result.next_due_ms = next_due_ms(state);
  return result;
}

}  // namespace quv
