// The program as a D-Bus-activatable application: it owns its identifier on the session bus and answers
// org.freedesktop.Application there (Activate, Open, ActivateAction), so that the desktop reaches the running
// program by its name, and starts it through the bus's service file when it does not run. A notification's click
// comes as the action "toast" with the click's argument text, and is taken only from the desktop's notification
// service (the owner of org.gtk.Notifications); the service file is written by DBusServiceRegistry.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/platform/activator_registry.hpp"
#include "app/platform/desktop_application.hpp"

namespace quv::app::linux_platform {

// The desktop's notification service that can start a program for a click (GNOME's, and GNotification's route).
inline constexpr const char* kShellNotifications = "org.gtk.Notifications";
// The action a notification's click activates, its one parameter the click's argument text.
inline constexpr std::string_view kNotificationAction = "toast";

// "/com/tallowby/quv/desktop" for "com.tallowby.quv.desktop": the object path of an application's identifier.
std::string application_object_path(std::string_view identifier);

class DBusApplication final : public DesktopApplication {
 public:
  // `bus_address`: empty for the session bus.
  explicit DBusApplication(std::string identifier, std::string bus_address = {});
  ~DBusApplication() override;
  DBusApplication(const DBusApplication&) = delete;
  DBusApplication& operator=(const DBusApplication&) = delete;

  // Owns the identifier and answers from a thread of its own ("quv-desktop-app"), the routes called there.
  PlatformResult<void> serve(ApplicationRoutes routes) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// The Exec line of the bus's service file for the activator's command line, which is written for the registry: the
// program's path in plain quotes, then its flags. The bus splits Exec as a shell does, so the path is quoted and
// escaped as in the desktop entry (desktop_exec_quote), with "%" left single. Anything else is kept as it is.
std::string dbus_service_exec(std::string_view command);

// Where the session bus finds how to start the program: the service file of its identifier,
// <data_home>/dbus-1/services/<identifier>.service, whose Exec is the activator's command line (the program with
// "-ToastActivated"). The activator's display name and class are what the program's desktop entry says (its Name
// and DBusActivatable), so those two values need no place of their own here; any other value has none.
class DBusServiceRegistry final : public ActivatorRegistry {
 public:
  DBusServiceRegistry(std::string identifier, std::filesystem::path data_home);
  PlatformResult<std::string> program_path() override;
  PlatformResult<void> set_string(std::string_view key, std::string_view name, std::string_view value) override;

  std::filesystem::path service_file() const;

 private:
  std::string identifier_;
  std::filesystem::path data_home_;
};

}  // namespace quv::app::linux_platform
