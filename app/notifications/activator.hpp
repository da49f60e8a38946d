// The way back from a notification: the strict reader of the argument text a click carries, and the set-up step
// that fills the activation sink, writes the activator's registration and starts listening to the notification
// centre.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/notifications/toast.hpp"
#include "app/platform/activator_registry.hpp"

namespace quv::app {

inline constexpr std::string_view kActivatorClsid = "{9BC1C54A-A9C9-48FF-9B74-6C4CC75271EB}";

// 1 to 32 characters from a-z, 0-9 and "_".
bool is_action_id(std::string_view text);

struct ToastArguments {
  std::string id;                     // lower case
  std::optional<std::string> action;  // none for a click on the body
  bool operator==(const ToastArguments&) const = default;
};

// "nid=<uuid>" with an optional "a=<action id>", pieces joined by "&" in any order, the last of a repeated key
// counting. Any other piece (no "=", another key, an empty or invalid value, an empty piece), or no "nid" at all,
// makes the whole text invalid: none.
std::optional<ToastArguments> parse_toast_arguments(std::string_view text);

// Fills the sink with `handler` (a second call keeps the first handler), writes the activator's registration
// (a failure is logged and skipped), and starts listening to the notification centre: clicks go through the
// argument reader, the user's dismissals are reported while their toast is in the shown list.
void register_toast_activator(Toasts& toasts, ActivationHandler handler, ActivatorRegistry& registry);

}  // namespace quv::app
