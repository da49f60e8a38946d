// Where every click, button and dismissal of a notification ends: the countdown's toast answers the interface,
// the test notification is only logged, and a nudge is answered to the service (in the background, with one
// session refresh after a 401) and brings up the main or quick-log window when the user asked for the program.
#pragma once

#include <memory>
#include <string>

#include "app/notifications/countdown.hpp"
#include "app/notifications/nudges.hpp"
#include "app/notifications/toast.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sync/mutex.hpp"

namespace quv::app {

inline constexpr std::string_view kTestNotificationId = "00000000-0000-7000-8000-000000000001";

// The handler's two slots, filled by the set-up once the states exist; empty slots skip their part.
struct ActivationSlots {
  sync::Mutex<std::shared_ptr<CountdownState>> countdown;
  sync::Mutex<std::shared_ptr<NudgesState>> nudges;
};

void handle_toast_activation(ActivationSlots& slots, ToastActivation activation);

// The handler for the activation sink, over slots it shares with the set-up.
ActivationHandler activation_handler(std::shared_ptr<ActivationSlots> slots);

// Posts `body` to `path` on the runtime: one refresh and one second send after a 401; failures are only logged,
// with the nudge's id.
void send_nudge_answer(std::shared_ptr<NudgesState> nudges, std::string nudge_id, std::string path, json::Value body);

}  // namespace quv::app
