// The desktop's notification service (org.freedesktop.Notifications on the session bus) as the program's
// notification centre. A notification's buttons become its actions, keyed by the same argument text a toast
// button carries ("nid=<id>&a=<button id>"); a click on its body comes back as the action "default" and is
// reported as the toast's launch text ("nid=<id>"). Only the notifications this program showed are heard.
//
// Where the desktop's service can start the program for a click (org.gtk.Notifications, GNOME's) and the program
// owns its identifier on the bus (DBusApplication), notifications go there instead: their clicks come back as the
// program's action "toast" with the same texts, also after the program ended, the desktop starting it for them.
// That service does not report a notification the user closed.
#pragma once

#include <memory>
#include <string>

#include "app/platform/notification_center.hpp"

namespace quv::app::linux_platform {

class DesktopNotifications final : public NotificationCenter {
 public:
  // `bus_address`: empty for the session bus; `identifier`: the program's, as the desktop knows its application.
  explicit DesktopNotifications(std::string bus_address = {}, std::string identifier = std::string(kAppUserModelId));
  ~DesktopNotifications() override;
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  PlatformResult<void> show(const ToastSpec& spec) override;
  PlatformResult<void> remove(std::string_view id) override;
  PlatformResult<void> listen(NotificationListener listener) override;
  ClickRoute click_route() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// The text with control characters below 32 dropped, except tab, line feed and carriage return.
std::string notification_plain_text(std::string_view text);

}  // namespace quv::app::linux_platform
