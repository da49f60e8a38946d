// A scriptable session: idle time, and OS session reports injected into the watcher thread as the system would
// deliver them.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "app/platform/os_session.hpp"
#include "app/platform/session.hpp"

namespace quv::app::fake {

class FakeIdleReader : public IdleReader {
 public:
  PlatformResult<uint64_t> result = uint64_t{0};
  int reads = 0;
  PlatformResult<uint64_t> idle_ms() override {
    ++reads;
    return result;
  }
};

class FakeSessionNotifications : public SessionNotifications {
 public:
  enum class Start { Running, NotRegistered, SetupFails, EndsWithoutFlag };

  explicit FakeSessionNotifications(Start start = Start::Running, bool locked = false)
      : start_(start), locked_(locked) {}
  ~FakeSessionNotifications() override { stop(); }

  bool initially_locked() override { return locked_; }

  void run(const std::function<void(bool)>& started,
           const std::function<void(OsSessionMessage)>& deliver) override {
    {
      std::lock_guard lock(mutex_);
      running_ = true;
    }
    if (start_ == Start::SetupFails) started(false);
    if (start_ == Start::Running || start_ == Start::NotRegistered) {
      started(start_ == Start::Running);
      std::unique_lock lock(mutex_);
      while (true) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopping with nothing left to deliver
        OsSessionMessage message = queue_.front();
        queue_.pop_front();
        lock.unlock();
        deliver(message);
        lock.lock();
        ++delivered_;
        changed_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    running_ = false;
    changed_.notify_all();
  }

  // Hands one report to the watcher thread and waits until its handler has run there.
  void inject(OsSessionMessage message) {
    std::unique_lock lock(mutex_);
    size_t target = delivered_ + queue_.size() + 1;
    queue_.push_back(message);
    changed_.notify_all();
    changed_.wait(lock, [&] { return delivered_ >= target || !running_; });
  }

  // Ends the watcher thread's loop and waits for it to leave.
  void stop() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !running_; });
  }

 private:
  Start start_;
  bool locked_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<OsSessionMessage> queue_;
  size_t delivered_ = 0;
  bool running_ = false;
  bool stopping_ = false;
};

}  // namespace quv::app::fake
