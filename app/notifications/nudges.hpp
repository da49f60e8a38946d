// Nudges: short prompts of the service with answer buttons, arriving on the live connection (and through
// "nudge_show"), shown as notifications and remembered until they are answered or cleared, so that a click can be
// routed and answered (activation.hpp). The same live-message hook wakes the upload loop when the account's
// settings changed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/notifications/desktop_actions.hpp"
#include "app/notifications/toast.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::host {
class ApiClient;
class TokenProvider;
}  // namespace quv::host

namespace quv::app {

inline constexpr std::string_view kNotificationFailed = "notification_failed";

struct NudgeActionDto {
  std::string id;
  std::string label;
  bool opens_app = false;
};

// A nudge as the service sends it: every key required, unknown keys ignored.
struct NudgeDto {
  std::string id;
  std::string rule_key;
  std::string title;
  std::string body;
  std::vector<NudgeActionDto> actions;
  std::string status;
  std::string expires_at;
};

// The nudge in `value`, or why it cannot be read (a missing key, a value of another JSON type).
Expected<NudgeDto, std::string> read_nudge(const json::Value& value);

struct NudgesState {
  NudgesState(std::shared_ptr<Toasts> toasts, DesktopActions desktop, std::shared_ptr<host::ApiClient> api,
              std::shared_ptr<host::TokenProvider> tokens, std::shared_ptr<sync::Runtime> runtime)
      : toasts(std::move(toasts)),
        desktop(std::move(desktop)),
        api(std::move(api)),
        tokens(std::move(tokens)),
        runtime(std::move(runtime)) {}

  std::shared_ptr<Toasts> toasts;
  DesktopActions desktop;
  std::shared_ptr<host::ApiClient> api;     // sends the answers
  std::shared_ptr<host::TokenProvider> tokens;  // refreshes the session after a 401
  std::shared_ptr<sync::Runtime> runtime;  // runs the answers
  // The toast shown for each nudge, by lower-case id, until it is cleared or one of its activations is handled.
  sync::Mutex<std::map<std::string, ToastSpec>> shown;
};

// True when shown; false when skipped (not "sent", not a UUID, expired); the platform's text when showing failed.
Expected<bool, std::string> show_nudge_toast(NudgesState& state, const NudgeDto& nudge);
// Forgets the nudge and removes its notification; a failed removal is logged.
void clear_nudge_toast(NudgesState& state, std::string_view id);

// A live message: a "nudge" is shown, a "nudge_cleared" cleared; anything else, or what the live connection's
// message filter refuses, is ignored.
void handle_live_message(NudgesState& state, std::string_view text);
// {"type":"account_changed","what":"settings"}, as the live connection's message filter reads it.
bool is_settings_changed_message(std::string_view text);
// The hook installed on the live client: handles the message, then wakes the upload loop (`wake_upload`) when the
// account's settings changed.
void live_message_hook(NudgesState& state, const std::function<void()>& wake_upload, std::string_view text);

}  // namespace quv::app
