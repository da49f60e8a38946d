// The operating system's lock, unlock, suspend and resume reports, received on the thread "quv-session-watch"
// and kept in one process-wide SessionWatchState. Every change asks the tracker to sample at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "quv-core/os/session_watch.hpp"

namespace quv::app {

// The system's side of the watcher.
class SessionNotifications {
 public:
  virtual ~SessionNotifications() = default;

  // Whether the session is locked right now; false whenever the system cannot say.
  virtual bool initially_locked() = 0;

  // Runs on the watcher thread and does not return while reports can arrive. Calls `started` exactly once: false,
  // then returns, when no receiver could be set up; otherwise with whether lock reports were registered (without
  // them, suspend and resume still arrive), and then hands each report to `deliver` on this thread.
  virtual void run(const std::function<void(bool)>& started,
                   const std::function<void(OsSessionMessage)>& deliver) = 0;
};

inline constexpr std::string_view kSessionLogTarget = "quv_desktop_lib::platform::imp::session";

class OsSessionWatcher {
 public:
  // The one watcher of the process.
  static OsSessionWatcher& process();

  // Creates the state on the first call and starts the watcher thread then (only then), waiting for its start
  // flag; sets `on_change` unless a callback is set already. A watcher that cannot start logs "session watcher
  // unavailable: lock and sleep come from idle only" and the state keeps its initial values. Returns the state.
  std::shared_ptr<SessionWatchState> start(const std::shared_ptr<SessionNotifications>& notifications,
                                           std::function<void()> on_change,
                                           std::function<int64_t()> clock_ms = {});

  std::shared_ptr<SessionWatchState> state() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<SessionWatchState> state_;
};

}  // namespace quv::app
