// The program as the desktop reaches it by its identifier: a launcher that opens it, links the desktop opens with
// it, and a click on one of its notifications, whether the program runs already or the desktop starts it for that
// (a D-Bus-activatable application on Linux, org.freedesktop.Application on the session bus). The fake records the
// routes and plays the desktop (fake/fake_desktop_application.hpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/os/sources.hpp"

namespace quv::app {

// Where the desktop's requests go; each may be called on a thread of the platform's own.
struct ApplicationRoutes {
  // A launcher opened the program.
  std::function<void()> activate;
  // The desktop opens these links with the program.
  std::function<void(std::vector<std::string> links)> open;
  // A click on one of the program's notifications, as the argument text it carried ("nid=<id>" for its body,
  // "nid=<id>&a=<button id>" for a button).
  std::function<void(std::string_view arguments)> notification_clicked;
};

class DesktopApplication {
 public:
  virtual ~DesktopApplication() = default;
  // Starts answering the desktop; fails when the desktop cannot reach the program this way. Called once.
  virtual PlatformResult<void> serve(ApplicationRoutes routes) = 0;
};

}  // namespace quv::app
