#include "app/notifications/activation.hpp"

#include <algorithm>

#include "app/commands/events.hpp"

#include "app/notifications/activator.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/net/api_client.hpp"
#include "quv-host/session/token_provider.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kActivationLog{kToastLogTarget};
constexpr int64_t kAnswerTimeoutMs = 30'000;

template <class T>
std::shared_ptr<T> from_slot(sync::Mutex<std::shared_ptr<T>>& slot) {
  auto held = slot.lock();
  if (held.poisoned()) return nullptr;
  return *held;
}

// True when the activation was the countdown toast's (answered here); false when it is someone else's.
bool answer_countdown(CountdownState& countdown, const ToastActivation& activation) {
  std::optional<CountdownShownRecord> record;
  {
    auto inner = countdown.inner.lock();
    if (inner.poisoned() || !inner->shown || inner->shown->toast_id != ascii_lower(activation.nudge_id)) return false;
    record = inner->shown;
  }
  const DesktopActions& desktop = countdown.nudges->desktop;
  if (activation.kind != ToastActivation::Kind::Clicked) {
    if (auto removed = countdown.nudges->toasts->remove_toast_from_history(record->toast_id); !removed) {
      kActivationLog.warn("clearing the countdown's notification failed: {}", removed.error().message());
    }
  }
  json::Value answer;
  switch (activation.kind) {
    case ToastActivation::Kind::Clicked:
      answer = nullptr;
      if (desktop.show_main_window) desktop.show_main_window();
      break;
    case ToastActivation::Kind::Action:
      if (activation.action != "done" && activation.action != "more" && activation.action != "keep") return true;
      answer = activation.action;
      break;
    case ToastActivation::Kind::Dismissed:
      return true;
  }
  if (desktop.emit) {
    desktop.emit("main", kCountdownAnswerEvent,
                 json::Value{{"key", record->key},
                             {"answer", answer},
                             {"late", record->late},
                             {"shown_at", record->shown_at},
                             {"at", activation.at}});
  }
  return true;
}

void log_test_activation(const NudgesState& nudges, const ToastActivation& activation) {
  switch (activation.kind) {
    case ToastActivation::Kind::Action:
      kActivationLog.info("test notification: {}", "button " + activation.action);
      break;
    case ToastActivation::Kind::Clicked:
      kActivationLog.info("test notification: {}", "clicked");
      if (nudges.desktop.show_main_window) nudges.desktop.show_main_window();
      break;
    case ToastActivation::Kind::Dismissed:
      kActivationLog.info("test notification: {}", "dismissed");
      break;
  }
}

boost::asio::awaitable<void> answer_task(std::shared_ptr<NudgesState> nudges, std::string nudge_id, std::string path,
                                         std::string body) {
  bool refreshed = false;
  while (true) {
    host::ApiRequest request{host::HttpMethod::Post, path, body, kAnswerTimeoutMs};
    auto called = co_await host::api_call(nudges->api, std::move(request));
    if (!called) {
      kActivationLog.warn("nudge answer not sent ({}) for nudge {}", host::api_error_text(called.error()), nudge_id);
      co_return;
    }
    const uint16_t status = called->answer.status;
    if (status >= 200 && status <= 299) co_return;
    if (status == 401 && !refreshed) {
      refreshed = true;
      bool usable = false;
      if (nudges->tokens) usable = co_await nudges->tokens->refresh_after_unauthorized(called->token.token);
      if (!usable) {
        kActivationLog.warn("nudge answer not sent (session refresh failed) for nudge {}", nudge_id);
        co_return;
      }
      continue;
    }
    kActivationLog.warn("nudge answer refused ({}) for nudge {}", status, nudge_id);
    co_return;
  }
}

}  // namespace

void send_nudge_answer(std::shared_ptr<NudgesState> nudges, std::string nudge_id, std::string path, json::Value body) {
  if (!nudges->api || !nudges->runtime) {
    kActivationLog.warn("nudge answer not sent ({}) for nudge {}", "signed out", nudge_id);
    return;
  }
  auto runtime = nudges->runtime;
  (void)runtime->spawn(answer_task(std::move(nudges), std::move(nudge_id), std::move(path), json::to_text(body)));
}

void handle_toast_activation(ActivationSlots& slots, ToastActivation activation) {
  if (auto countdown = from_slot(slots.countdown); countdown && answer_countdown(*countdown, activation)) return;
  auto nudges = from_slot(slots.nudges);
  if (!nudges) return;
  if (activation.nudge_id == kTestNotificationId) {
    log_test_activation(*nudges, activation);
    return;
  }

  std::optional<ToastSpec> spec;
  {
    auto shown = nudges->shown.lock();
    if (!shown.poisoned()) {
      if (auto found = shown->find(activation.nudge_id); found != shown->end()) {
        spec = std::move(found->second);
        shown->erase(found);
      }
    }
  }
  bool foreground = false;
  switch (activation.kind) {
    case ToastActivation::Kind::Clicked:
      foreground = true;
      break;
    case ToastActivation::Kind::Action:
      foreground = spec && std::any_of(spec->actions.begin(), spec->actions.end(), [&](const ToastAction& action) {
                     return action.id == activation.action && action.opens_app;
                   });
      break;
    case ToastActivation::Kind::Dismissed:
      break;
  }

  if (has_uuid_shape(activation.nudge_id)) {
    const std::string at = format_rfc3339_ms(activation.at);
    if (activation.kind == ToastActivation::Kind::Action && is_action_id(activation.action)) {
      send_nudge_answer(nudges, activation.nudge_id, "/v1/nudges/" + activation.nudge_id + "/answer",
                        json::Value{{"action", activation.action}, {"tapped_at", at}});
    } else if (activation.kind == ToastActivation::Kind::Dismissed) {
      send_nudge_answer(nudges, activation.nudge_id, "/v1/nudges/" + activation.nudge_id + "/dismiss",
                        json::Value{{"at", at}});
    }
  }

  if (!foreground) return;
  const DesktopActions& desktop = nudges->desktop;
  const bool quick_log = activation.kind == ToastActivation::Kind::Action &&
                         (activation.action == "switched" || activation.action == "other");
  if (quick_log) {
    if (desktop.open_quick_log_window) desktop.open_quick_log_window();
  } else if (desktop.show_main_window) {
    desktop.show_main_window();
  }
  if (desktop.emit) {
    json::Value action = nullptr;
    if (activation.kind == ToastActivation::Kind::Action) action = activation.action;
    desktop.emit(std::nullopt, kNudgeActionEvent, json::Value{{"nudge_id", activation.nudge_id}, {"action", action}});
  }
}

ActivationHandler activation_handler(std::shared_ptr<ActivationSlots> slots) {
  return [slots = std::move(slots)](ToastActivation activation) {
    handle_toast_activation(*slots, std::move(activation));
  };
}

}  // namespace quv::app
