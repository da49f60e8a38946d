// A one-permit wake-up signal: notify_one never blocks and, when nobody waits, is remembered as one pending
// wake-up (several notifications before a wait still make one). Waiting from a coroutine: `async_wait` in
// runtime.hpp.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "quv-core/sync/wait.hpp"

namespace quv::sync {

class Notify {
 public:
  Notify() = default;
  Notify(const Notify&) = delete;
  Notify& operator=(const Notify&) = delete;

  // Stores the permit (at most one) and wakes a waiter, which takes it.
  void notify_one() {
    std::lock_guard lock(mutex_);
    permit_ = true;
    wait_.wake_all();  // every waiter rechecks; the first to see the permit takes it
  }

  // Waits for the permit and takes it.
  void wait() { (void)wait_deadline(std::nullopt); }
  // True when the permit was taken within `timeout`; false on timeout.
  bool wait_for(Clock::duration timeout) { return wait_deadline(deadline_after(timeout)); }
  bool wait_deadline(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    if (!wait_.wait(lock, deadline, [&] { return permit_; })) return false;
    permit_ = false;
    return true;
  }
  // Takes the permit if it is there, without waiting.
  bool try_take() {
    std::lock_guard lock(mutex_);
    return std::exchange(permit_, false);
  }

  // For async_wait: take the permit, or park the waiter until the next notification.
  bool take_or_park(const std::shared_ptr<detail::AsyncWaiter>& waiter) {
    std::lock_guard lock(mutex_);
    if (std::exchange(permit_, false)) return true;
    wait_.parked.push_back(waiter);
    return false;
  }
  void unpark(const std::shared_ptr<detail::AsyncWaiter>& waiter) {
    std::lock_guard lock(mutex_);
    wait_.unpark(waiter);
  }

 private:
  std::mutex mutex_;
  bool permit_ = false;
  detail::WaitPoint wait_;
};

}  // namespace quv::sync
