#include "app/notifications/countdown.hpp"

#include <thread>

#include "app/commands/events.hpp"

#include "quv-core/log/log.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/text/text.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kCountdownLog{kToastLogTarget};

std::string two_digits(int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The text of the countdown at `now`.
std::string countdown_text(const CountdownIn& countdown, int64_t now) {
  if (countdown.shows == "so_far") return countdown_duration_text(std::max<int64_t>(now - countdown.since, 0)) + " so far";
  if (now < countdown.target) {
    const int64_t left = countdown.target - now;
    return countdown_duration_text((left + 999) / 1000 * 1000) + " left";
  }
  return "+" + countdown_duration_text(now - countdown.target) + " over";
}

ToastSpec countdown_toast(const CountdownIn& countdown, bool late) {
  ToastSpec spec;
  spec.id = ascii_lower(countdown.block_id);
  spec.kind = late ? kCountdownLateKind : kCountdownKind;
  spec.title = late ? countdown.late_title : countdown.title;
  spec.body = late ? countdown.late_body : countdown.body;
  spec.actions.push_back(ToastAction{"done", countdown.done, false});
  if (!late) spec.actions.push_back(ToastAction{"more", countdown.more, false});
  spec.actions.push_back(ToastAction{"keep", countdown.keep_going, false});
  return spec;
}

}  // namespace

Expected<CountdownIn, std::string> read_countdown(const json::Value& value) {
  if (!value.is_object()) return unexpected(std::string("a countdown is not an object"));
  CountdownIn countdown;
  for (auto [key, field] : {std::pair<std::string_view, std::string*>{"key", &countdown.key},
                            {"block_id", &countdown.block_id},
                            {"shows", &countdown.shows},
                            {"title", &countdown.title},
                            {"body", &countdown.body},
                            {"late_title", &countdown.late_title},
                            {"late_body", &countdown.late_body},
                            {"done", &countdown.done},
                            {"more", &countdown.more},
                            {"keep_going", &countdown.keep_going}}) {
    auto text = json::get_string(value, key);
    if (!text) return unexpected(text.error().message);
    *field = std::move(*text);
  }
  for (auto [key, field] : {std::pair<std::string_view, int64_t*>{"since", &countdown.since},
                            {"target", &countdown.target}}) {
    auto number = json::get_i64(value, key);
    if (!number) return unexpected(number.error().message);
    *field = *number;
  }
  return countdown;
}

std::string countdown_duration_text(int64_t ms) {
  ms = std::max<int64_t>(ms, 0);
  const int64_t seconds = ms / 1000;
  const int64_t minutes = (seconds % 3600) / 60;
  if (ms < 3'600'000) return std::to_string(minutes) + ":" + two_digits(seconds % 60);
  return std::to_string(ms / 3'600'000) + ":" + two_digits(minutes) + ":" + two_digits(seconds % 60);
}

void countdown_tick(CountdownState& state) {
  const int64_t now = std::max<int64_t>(state.clock->now_ms(), 0);
  std::optional<std::string> tooltip;
  std::optional<ToastSpec> due;
  std::optional<json::Value> shown_payload;
  {
    auto inner = state.inner.lock();
    if (inner.poisoned()) return;
    std::optional<std::string> text;
    if (inner->countdown) text = countdown_text(*inner->countdown, now);
    if (inner->countdown && now >= inner->countdown->target &&
        !(inner->shown && inner->shown->key == inner->countdown->key)) {
      const CountdownIn& countdown = *inner->countdown;
      const bool late = now - countdown.target >= kCountdownLateAfterMs;
      due = countdown_toast(countdown, late);
      // Recorded before showing, so that a toast that fails is not tried again for this key.
      inner->shown = CountdownShownRecord{countdown.key, due->id, now, late};
      shown_payload = json::Value{{"key", countdown.key}, {"at", now}, {"late", late}};
    }
    if (text != inner->last_text) {
      inner->last_text = text;
      if (text) {
        tooltip = "QUV \u00b7 " + *text;
      } else {
        const auto tracker = state.nudges->desktop.tracker_state ? state.nudges->desktop.tracker_state()
                                                                  : std::optional<std::string>();
        tooltip = tracker == "paused" ? "QUV (paused)" : "QUV";
      }
    }
  }
  const DesktopActions& desktop = state.nudges->desktop;
  if (tooltip && desktop.set_tray_tooltip) (void)desktop.set_tray_tooltip(*tooltip);
  if (!due) return;
  if (auto shown = state.nudges->toasts->show_toast(*due); !shown) {
    kCountdownLog.warn("the countdown's notification wasn't shown: {}", shown.error().message());
    return;
  }
  if (desktop.emit) desktop.emit("main", kCountdownShownEvent, *shown_payload);
}

void countdown_set(CountdownState& state, std::optional<CountdownIn> countdown) {
  std::optional<std::string> stale_toast;
  {
    auto inner = state.inner.lock();
    if (inner.poisoned()) return;
    if (inner->shown && (!countdown || inner->shown->key != countdown->key)) {
      stale_toast = inner->shown->toast_id;
      inner->shown.reset();
    }
    inner->countdown = std::move(countdown);
  }
  state.changed->notify_one();
  if (stale_toast) {
    if (auto removed = state.nudges->toasts->remove_toast_from_history(*stale_toast); !removed) {
      kCountdownLog.warn("clearing the countdown's notification failed: {}", removed.error().message());
    }
  }
  countdown_tick(state);
}

void start_countdown_ticker(std::weak_ptr<CountdownState> state, std::chrono::milliseconds period) {
  std::shared_ptr<sync::Notify> changed;
  if (auto strong = state.lock()) changed = strong->changed;
  if (!changed) return;
  std::thread([state = std::move(state), changed = std::move(changed), period] {
    while (true) {
      bool running = false;
      {
        auto strong = state.lock();
        if (!strong) return;
        countdown_tick(*strong);
        auto inner = strong->inner.lock();
        running = !inner.poisoned() && inner->countdown.has_value();
      }
      // A countdown set meanwhile left its permit, so the wait below returns at once.
      if (running) {
        (void)changed->wait_for(period);
      } else {
        changed->wait();
      }
    }
  }).detach();
}

}  // namespace quv::app
