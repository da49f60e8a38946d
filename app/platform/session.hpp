// Presence: how long the user has been idle, and whether the session is locked or the computer asleep.
#pragma once

#include <cstdint>
#include <memory>

#include "quv-core/os/session_watch.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

class IdleReader {
 public:
  virtual ~IdleReader() = default;
  // Milliseconds since the last keyboard or mouse input of the session.
  virtual PlatformResult<uint64_t> idle_ms() = 0;
};

// The tracker's session source: idle time from the system, lock and sleep from the OS session watcher's state.
class WatchedSessionSource : public SessionSource {
 public:
  WatchedSessionSource(std::shared_ptr<IdleReader> idle, std::shared_ptr<SessionWatchState> state)
      : idle_(std::move(idle)), state_(std::move(state)) {}

  PlatformResult<uint64_t> idle_ms() override { return idle_->idle_ms(); }
  PlatformResult<SessionState> session_state() override { return state_->session_state(); }
  std::optional<SleepInterval> take_sleep_interval() override { return state_->take_sleep_interval(); }

 private:
  std::shared_ptr<IdleReader> idle_;
  std::shared_ptr<SessionWatchState> state_;
};

}  // namespace quv::app
