// The screen lockers' own reports on the session bus, for lockers that leave logind's LockedHint alone: the
// ActiveChanged signal of each screen-saver service the desktops use, and GetActive for the state at start.
#pragma once

#include <gio/gio.h>

#include <array>
#include <functional>
#include <vector>

namespace quv::app::linux_platform::screen_saver {

struct Service {
  const char* name;       // the bus name, which is also the interface
  const char* path;       // where the service answers GetActive
};

// The services whose active state is their lock: GNOME's, MATE's and Cinnamon's. Not org.freedesktop.ScreenSaver
// nor xfce4-screensaver's org.xfce.ScreenSaver: their "active" can mean a screen blanked without a lock, and a blank
// screen is idle time, which the idle source counts already. (KDE's locker, which answers on the freedesktop name,
// sets logind's LockedHint.)
inline constexpr std::array<Service, 3> kServices = {{
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
    {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver"},
}};

// Whether any running screen saver says it is active. Services that are not running are not started for the
// question.
bool any_active(GDBusConnection* session);

// Calls `changed` with the new state whenever a screen saver reports one; only the owner of a service's name is
// heard, not any program that sends a signal of that interface. The subscriptions end with the object, which
// must be released on the thread whose default main context was current when it was made.
class Subscription {
 public:
  Subscription(GDBusConnection* session, std::function<void(bool active)> changed);
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

 private:
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data);

  GDBusConnection* session_;
  std::function<void(bool)> changed_;
  std::vector<guint> ids_;
};

}  // namespace quv::app::linux_platform::screen_saver
