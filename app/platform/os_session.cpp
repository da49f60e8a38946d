#include "app/platform/os_session.hpp"

#include <pthread.h>

#include <future>
#include <system_error>
#include <thread>

#include "quv-core/log/log.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kLog{kSessionLogTarget};

void name_this_thread(const char* name) {
  // Linux keeps 15 characters of a thread's name.
  char short_name[16] = {};
  std::snprintf(short_name, sizeof short_name, "%s", name);
  pthread_setname_np(pthread_self(), short_name);
}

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
  bool running = false;
  try {
    // The thread owns the promise alone: a thread that ends without a flag breaks it, which the wait below sees.
    std::thread thread([notifications, state, flag = std::move(flag), clock_ms]() mutable {
      name_this_thread("quv-session-watch");
      bool sent = false;
      notifications->run(
          [&](bool ok) {
            if (sent) return;
            sent = true;
            flag.set_value(ok);
          },
          [&](OsSessionMessage message) { state->handle(message, clock_ms()); });
    });
    thread.detach();
    try {
      running = started.get();
    } catch (const std::future_error&) {
      running = false;
    }
  } catch (const std::system_error&) {
    running = false;
  }
  if (!running) kLog.warn("session watcher unavailable: lock and sleep come from idle only");
  return state;
}

}  // namespace quv::app
