// Lock, unlock, suspend and resume from systemd-logind over D-Bus: the session's LockedHint property for the
// screen lock, the manager's PrepareForSleep signal for suspend and resume. Screen lockers that leave LockedHint
// alone are heard on the session bus, through the screen-saver services' ActiveChanged signals.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "app/platform/os_session.hpp"

namespace quv::app::linux_platform {

class LogindSessionNotifications : public SessionNotifications {
 public:
  // `bus_address`: empty for the system bus; `session_bus_address`: empty for the desktop's session bus.
  explicit LogindSessionNotifications(std::string bus_address = {}, std::string session_bus_address = {})
      : bus_address_(std::move(bus_address)), session_bus_address_(std::move(session_bus_address)) {}
  ~LogindSessionNotifications() override { stop(); }

  // Locked when logind's hint says so or a screen saver is active.
  bool initially_locked() override;
  // Lock reports count as registered when this process's login session was found or the session bus is there to
  // hear the screen savers; suspend and resume need only the system bus. Without either bus nothing starts.
  void run(const std::function<void(bool)>& started,
           const std::function<void(OsSessionMessage)>& deliver) override;

  // Ends a running loop and waits until run() has returned.
  void stop();

 private:
  std::string bus_address_;
  std::string session_bus_address_;
  std::mutex mutex_;
  std::condition_variable finished_;
  void* loop_ = nullptr;  // the GMainLoop of a running run()
  bool running_ = false;
  bool stopping_ = false;
};

}  // namespace quv::app::linux_platform
