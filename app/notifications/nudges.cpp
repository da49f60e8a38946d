#include "app/notifications/nudges.hpp"

#include <algorithm>

#include "app/notifications/activator.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/live/live_protocol.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kNudgesLog{kToastLogTarget};

Expected<std::string, std::string> string_at(const json::Value& object, std::string_view key) {
  auto value = json::get_string(object, key);
  if (!value) return unexpected(value.error().message);
  return std::move(*value);
}

Expected<NudgeActionDto, std::string> read_action(const json::Value& value) {
  if (!value.is_object()) return unexpected(std::string("an action is not an object"));
  auto id = string_at(value, "id");
  if (!id) return unexpected(id.error());
  auto label = string_at(value, "label");
  if (!label) return unexpected(label.error());
  auto opens_app = json::get_bool(value, "opens_app");
  if (!opens_app) return unexpected(opens_app.error().message);
  return NudgeActionDto{std::move(*id), std::move(*label), *opens_app};
}

}  // namespace

Expected<NudgeDto, std::string> read_nudge(const json::Value& value) {
  if (!value.is_object()) return unexpected(std::string("a nudge is not an object"));
  NudgeDto nudge;
  for (auto [key, field] : {std::pair<std::string_view, std::string*>{"id", &nudge.id},
                            {"rule_key", &nudge.rule_key},
                            {"title", &nudge.title},
                            {"body", &nudge.body},
                            {"status", &nudge.status},
                            {"expires_at", &nudge.expires_at}}) {
    auto text = string_at(value, key);
    if (!text) return unexpected(text.error());
    *field = std::move(*text);
  }
  const json::Value* actions = json::find_member(value, "actions");
  if (actions == nullptr || !actions->is_array()) return unexpected(std::string("actions: not an array"));
  for (const json::Value& entry : *actions) {
    auto action = read_action(entry);
    if (!action) return unexpected(action.error());
    nudge.actions.push_back(std::move(*action));
  }
  return nudge;
}

Expected<bool, std::string> show_nudge_toast(NudgesState& state, const NudgeDto& nudge) {
  const int64_t now = state.toasts->now_ms();
  if (nudge.status != "sent") return false;
  if (!has_uuid_shape(nudge.id)) return false;
  if (auto expires = parse_rfc3339_ms(nudge.expires_at); expires && now >= *expires) return false;

  ToastSpec spec;
  spec.id = ascii_lower(nudge.id);
  spec.kind = nudge.rule_key;
  std::replace(spec.kind.begin(), spec.kind.end(), '-', '_');
  spec.title = nudge.title;
  spec.body = nudge.body;
  for (const NudgeActionDto& action : nudge.actions) {
    if (is_action_id(action.id)) spec.actions.push_back(ToastAction{action.id, action.label, action.opens_app});
  }
  if (auto shown = state.toasts->show_toast(spec); !shown) return unexpected(shown.error().message());
  auto shown = state.shown.lock();
  if (!shown.poisoned()) (*shown)[spec.id] = std::move(spec);
  return true;
}

void clear_nudge_toast(NudgesState& state, std::string_view id) {
  const std::string lower = ascii_lower(id);
  {
    auto shown = state.shown.lock();
    if (!shown.poisoned()) shown->erase(lower);
  }
  if (auto removed = state.toasts->remove_toast_from_history(lower); !removed) {
    kNudgesLog.warn("clearing a notification failed: {}", removed.error().message());
  }
}

void handle_live_message(NudgesState& state, std::string_view text) {
  // Read by the live connection's message filter, so that the hook acts on a message as the pages receive it.
  const auto message = host::live::accept_live_message(text);
  if (!message) return;
  const json::Value& type = *json::find_member(*message, "type");
  if (type == "nudge") {
    const json::Value* body = json::find_member(*message, "nudge");
    if (body == nullptr) return;
    auto nudge = read_nudge(*body);
    if (!nudge) return;
    (void)show_nudge_toast(state, *nudge);
  } else if (type == "nudge_cleared") {
    auto id = json::get_string(*message, "nudge_id");
    if (!id) return;
    clear_nudge_toast(state, *id);
  }
}

bool is_settings_changed_message(std::string_view text) {
  const auto message = host::live::accept_live_message(text);
  if (!message) return false;
  const json::Value* what = json::find_member(*message, "what");
  return *json::find_member(*message, "type") == "account_changed" && what != nullptr && *what == "settings";
}

void live_message_hook(NudgesState& state, const std::function<void()>& wake_upload, std::string_view text) {
  handle_live_message(state, text);
  if (is_settings_changed_message(text) && wake_upload) wake_upload();
}

}  // namespace quv::app
