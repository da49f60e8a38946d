// The tracker's tick: it samples the sources when their schedules are due and cuts what it sees into spans of
// activity (window, away, call, place), handing back the finished pieces as events. It never reads the clock or
// takes a lock: the time comes in as an argument and the state belongs to the one thread that calls it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quv-core/events/event.hpp"
#include "quv-core/os/privacy.hpp"
#include "quv-core/os/sources.hpp"
#include "quv-core/settings/settings.hpp"

namespace quv {

// No pause lasts more than 48 hours after the moment it is set or examined again.
inline constexpr int64_t PAUSE_LIMIT_MS = 172'800'000;
// An unchanged open span is cut into a piece once it has lasted this long.
inline constexpr int64_t RECUT_MS = 60'000;
// More time than this between two runs of a block closes its open span at the earlier run.
inline constexpr int64_t GAP_MS = 60'000;
// Less idle time than this counts as active.
inline constexpr int64_t ACTIVE_IDLE_LIMIT_MS = 180'000;
// The earliest part of a suspend interval that is recorded lies this far before its end.
inline constexpr int64_t SLEEP_LOOKBACK_MS = 604'800'000;
// The longest asleep piece (the longest valid event).
inline constexpr int64_t SLEEP_PIECE_MS = 86'400'000;

inline constexpr int64_t kWindowEveryMs = 5'000;
inline constexpr int64_t kCallEveryMs = 10'000;
inline constexpr int64_t kFlushEveryMs = 60'000;
inline constexpr int64_t kPlaceEveryMs = 30'000;

// Sums and differences of instants and durations stop at the limits of the type instead of wrapping.
int64_t saturating_add(int64_t a, int64_t b);
int64_t saturating_sub(int64_t a, int64_t b);

struct Schedule {
  int64_t due_ms = 0;
  int64_t every_ms = 0;
  bool operator==(const Schedule&) const = default;
};

// Due unless 0 < due − now ≤ every: a due time more than one period ahead means the clock was set back.
bool schedule_is_due(const Schedule& schedule, int64_t now_ms);

template <class T>
struct OpenSpan {
  T data;
  int64_t started_at_ms = 0;
  bool operator==(const OpenSpan&) const = default;
};

template <class T>
struct SpanTrack {
  std::optional<int64_t> last_tick_ms;
  std::optional<OpenSpan<T>> open;
  int64_t recut_ms = RECUT_MS;
  int64_t gap_ms = GAP_MS;
  bool operator==(const SpanTrack&) const = default;
};

struct AwayTrack {
  std::optional<int64_t> last_tick_ms;  // the previous window block
  std::optional<AfkStatus> status;      // none: no away span is open
  int64_t started_at_ms = 0;
  // For `active`, the last moment of confirmed activity; for the other statuses, the last tick.
  int64_t end_ms = 0;
  int64_t recut_ms = RECUT_MS;
  int64_t gap_ms = GAP_MS;
  bool operator==(const AwayTrack&) const = default;
};

// The last foreground sample's application and browser domain, before the privacy rules.
struct WindowCache {
  std::string app;
  std::optional<std::string> domain;
  bool operator==(const WindowCache&) const = default;
};

struct TrackerState {
  bool enabled = false;  // a signed-in owner is set
  bool started = false;  // tracking has begun since the last stop
  int64_t tracking_since_ms = 0;
  bool away_flushed = false;  // the open spans were flushed for the current locked or asleep period
  settings::StoredPause pause;

  Schedule window_schedule{0, kWindowEveryMs};
  Schedule call_schedule{0, kCallEveryMs};
  Schedule flush_schedule{0, kFlushEveryMs};
  Schedule place_schedule{0, kPlaceEveryMs};

  SpanTrack<DesktopWindowData> window;
  AwayTrack away;
  SpanTrack<DesktopCallData> call;
  SpanTrack<PlaceEventData> place;

  std::vector<KeywordRule> keywords;
  PrivacyRules privacy;
  bool places_on = false;
  std::vector<settings::WifiPlace> places;

  std::optional<WindowCache> window_cache;
  std::optional<WifiReading> wifi_reading;
  std::optional<SessionState> session;
};

// A disabled, unpaused state created at `now_ms`: every schedule due then, every track empty, no rules.
TrackerState make_tracker_state(int64_t now_ms);

struct TickResult {
  std::vector<NewEvent> events;  // in the order produced
  std::vector<SourceError> errors;  // in the order met
  int64_t next_due_ms = 0;
  bool flush = false;
};

// Runs the due blocks at `now_ms`. Never fails: a failing source becomes an entry of `errors`.
TickResult tracker_tick(TrackerState& state, TrackerSources& sources, int64_t now_ms);

// Closes every open span at `at`: pieces in the order away, window, call, place. Clears the session and the
// window cache.
std::vector<NewEvent> close_open_spans(TrackerState& state, int64_t at);

// Cuts every open span at `at` and keeps it open.
std::vector<NewEvent> flush_open_spans(TrackerState& state, int64_t at);

// Drops the pieces that end at or before `t` and clips the others to begin no earlier than `t`.
std::vector<NewEvent> prune_before_start(std::vector<NewEvent> events, int64_t t);

// The smallest due time of the four schedules.
int64_t next_due_ms(const TrackerState& state);

}  // namespace quv
