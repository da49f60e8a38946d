#include "app/platform/os_session.hpp"

#include <future>

#include "quv-core/log/log.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kOsSessionLog{kSessionLogTarget};

}  // namespace

OsSessionWatcher& OsSessionWatcher::process() {
  static OsSessionWatcher watcher;
  return watcher;
}

std::shared_ptr<SessionWatchState> OsSessionWatcher::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::shared_ptr<SessionWatchState> OsSessionWatcher::start(const std::shared_ptr<SessionNotifications>& notifications,
                                                           std::function<void()> on_change,
                                                           std::function<int64_t()> clock_ms) {
  std::shared_ptr<SessionWatchState> state;
  bool created = false;
  {
    std::lock_guard lock(mutex_);
    if (!state_) {
      state_ = std::make_shared<SessionWatchState>(notifications->initially_locked());
      created = true;
    }
    state = state_;
  }
  state->set_on_change(std::move(on_change));
  if (!created) return state;

  if (!clock_ms) clock_ms = [] { return now_ms(); };
  std::promise<bool> flag;
  std::future<bool> started = flag.get_future();
  auto thread = sync::spawn_named("quv-session-watch", [notifications, state, flag = std::move(flag),
                                                          clock_ms]() mutable {
    bool sent = false;
    notifications->run(
        [&](bool ok) {
          if (sent) return;
          sent = true;
          flag.set_value(ok);
        },
        [&](OsSessionMessage message) { state->handle(message, clock_ms()); });
    if (!sent) flag.set_value(false);  // ended without saying whether it started: it did not
  });
  bool running = false;
  if (thread) {
    thread->detach();
    try {
      running = started.get();
    } catch (const std::future_error&) {
      running = false;
    }
  }
  if (!running) kOsSessionLog.warn("session watcher unavailable: lock and sleep come from idle only");
  return state;
}

}  // namespace quv::app
