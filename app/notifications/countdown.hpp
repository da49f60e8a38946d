// Countdowns: one at a time, tied to a planned block and aiming at a target instant. While one is set, a tick once a
// second writes the remaining, elapsed or overrun time into the tray icon's tooltip, and at the target the countdown
// is announced once as a notification with the buttons done, more and keep going (a late one, five minutes or more
// after the target, without "more").
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/notifications/nudges.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/sync/notify.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::app {

inline constexpr std::string_view kCountdownKind = "QUV_countdown";
inline constexpr std::string_view kCountdownLateKind = "QUV_countdown_late";
inline constexpr int64_t kCountdownLateAfterMs = 300'000;

// The argument "countdown" of countdown_set: every key required.
struct CountdownIn {
  std::string key;
  std::string block_id;
  int64_t since = 0;
  int64_t target = 0;
  std::string shows;  // "so_far" shows the elapsed time; anything else the remaining time
  std::string title;
  std::string body;
  std::string late_title;
  std::string late_body;
  std::string done;
  std::string more;
  std::string keep_going;
};

// The countdown in `value`, or why it is not one.
Expected<CountdownIn, std::string> read_countdown(const json::Value& value);

// The countdown toast shown last.
struct CountdownShownRecord {
  std::string key;
  std::string toast_id;
  int64_t shown_at = 0;
  bool late = false;
};

struct CountdownState {
  CountdownState(std::shared_ptr<NudgesState> nudges, std::shared_ptr<Clock> clock = system_clock())
      : nudges(std::move(nudges)), clock(std::move(clock)) {}
  // The ticker sleeps on `changed` while no countdown is set: a new countdown and the state's end wake it.
  ~CountdownState() { changed->notify_one(); }
  CountdownState(const CountdownState&) = delete;
  CountdownState& operator=(const CountdownState&) = delete;

  struct Inner {
    std::optional<CountdownIn> countdown;
    std::optional<CountdownShownRecord> shown;
    std::optional<std::string> last_text;
  };
  std::shared_ptr<NudgesState> nudges;  // its toasts and desktop actions
  std::shared_ptr<Clock> clock;
  sync::Mutex<Inner> inner;
  std::shared_ptr<sync::Notify> changed = std::make_shared<sync::Notify>();
};

// "5:07" under an hour, else "1:02:03" (hours not wrapped at 24), from the whole seconds of `ms` (never negative).
std::string countdown_duration_text(int64_t ms);

// One step: the tooltip when the countdown's text changed, and the toast once the target is reached.
void countdown_tick(CountdownState& state);
// Replaces the countdown (none removes it), removes the toast of another countdown, and ticks at once.
void countdown_set(CountdownState& state, std::optional<CountdownIn> countdown);

// The ticker: a tick every `period` while a countdown is set and the state exists (weakly held), the first at once;
// without a countdown it sleeps until one is set. Unnamed thread.
void start_countdown_ticker(std::weak_ptr<CountdownState> state,
                            std::chrono::milliseconds period = std::chrono::seconds(1));

}  // namespace quv::app
