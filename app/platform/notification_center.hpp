// The desktop's notification centre as the program's notifications use it: show one notification under an id
// (taking the place of the one shown under that id before), remove it, and hear what the user does with it. The
// desktop's notification service over D-Bus implements it on Linux (linux/desktop_notifications.hpp); the fake
// records what it is asked and plays the user (fake/fake_notification_center.hpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/notifications/toast.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

struct NotificationListener {
  // A click, as the argument text the notification carried: "nid=<id>" for its body, "nid=<id>&a=<button id>"
  // for a button. Any thread.
  std::function<void(std::string_view arguments)> activated;
  // The user closed the notification shown under `id` (not one that timed out or that the program removed).
  std::function<void(std::string_view id)> dismissed;
};

// How a click on a notification reaches the program.
struct ClickRoute {
  bool starts_program = false;  // the desktop starts the program for a click when it does not run
  std::string how;              // the route, or why none starts the program
};

class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  virtual PlatformResult<void> show(const ToastSpec& spec) = 0;
  virtual PlatformResult<void> remove(std::string_view id) = 0;
  // Starts reporting to `listener` from a thread of the centre's own ("quv-toast-activator"); called once.
  virtual PlatformResult<void> listen(NotificationListener listener) = 0;
  // As things stand now.
  virtual ClickRoute click_route() = 0;
};

}  // namespace quv::app
