#include "quv-core/os/session_watch.hpp"

namespace quv {

bool SessionWatchState::set_on_change(std::function<void()> on_change) {
  std::lock_guard lock(on_change_mutex_);
  if (on_change_) return false;
  on_change_ = std::make_shared<const std::function<void()>>(std::move(on_change));
  return true;
}

void SessionWatchState::changed() {
  std::shared_ptr<const std::function<void()>> callback;
  {
    std::lock_guard lock(on_change_mutex_);
    callback = on_change_;
  }
  if (callback && *callback) (*callback)();
}

void SessionWatchState::handle(OsSessionMessage message, int64_t now_ms) {
  switch (message) {
    case OsSessionMessage::Lock:
      locked_.exchange(true);
      changed();
      return;
    case OsSessionMessage::Unlock:
      locked_.exchange(false);
      changed();
      return;
    case OsSessionMessage::Suspend:
      asleep_.exchange(true);
      {
        std::lock_guard lock(suspended_at_mutex_);
        suspended_at_ = now_ms;
      }
      changed();
      return;
    case OsSessionMessage::ResumeSuspend:
    case OsSessionMessage::ResumeAutomatic: {
      std::optional<int64_t> start;
      {
        std::lock_guard lock(suspended_at_mutex_);
        start.swap(suspended_at_);
      }
      if (start) {
        std::lock_guard lock(sleep_interval_mutex_);
        sleep_interval_ = SleepInterval{*start, now_ms};
      }
      asleep_.exchange(false);
      if (start) changed();
      return;
    }
  }
}

SessionState SessionWatchState::session_state() const {
  if (asleep_.load()) return SessionState::Asleep;
  if (locked_.load()) return SessionState::Locked;
  return SessionState::Active;
}

std::optional<SleepInterval> SessionWatchState::take_sleep_interval() {
  std::lock_guard lock(sleep_interval_mutex_);
  std::optional<SleepInterval> taken;
  taken.swap(sleep_interval_);
  return taken;
}

}  // namespace quv
