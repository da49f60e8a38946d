// What the sync primitives share: deadlines on the monotonic clock and the list of parked waiters (threads
// wait on a condition variable; coroutines of the async runtime park a waiter that a change wakes).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quv::sync {

using Clock = std::chrono::steady_clock;

// Why a receive gave no value.
enum class RecvError {
  Empty,         // try_recv only: nothing there yet
  Timeout,       // the time limit passed
  Disconnected,  // nothing there and nothing can come: every sender is gone
};

// now + timeout on the monotonic clock; nothing (wait without limit) when the sum would overflow.
inline std::optional<Clock::time_point> deadline_after(Clock::duration timeout) {
  const Clock::time_point now = Clock::now();
  if (timeout < Clock::duration::zero()) return now;
  if (timeout > Clock::time_point::max() - now) return std::nullopt;
  return now + timeout;
}

namespace detail {

// A coroutine parked on a primitive; defined with the async runtime. Woken at most once.
class AsyncWaiter;
std::shared_ptr<AsyncWaiter> make_async_waiter();
void wake(AsyncWaiter& waiter);

// Kept by each primitive under its own mutex.
struct WaitPoint {
  std::condition_variable changed;
  std::vector<std::shared_ptr<AsyncWaiter>> parked;

  // Call with the primitive's mutex held: every waiter rechecks the state it waits for.
  void wake_all() {
    changed.notify_all();
    for (auto& waiter : parked) wake(*waiter);
    parked.clear();
  }
  void unpark(const std::shared_ptr<AsyncWaiter>& waiter) { std::erase(parked, waiter); }

  // Waits on `lock` until `ready()` or the deadline; the result of the last `ready()` check.
  template <class Predicate>
  bool wait(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline, Predicate ready) {
    if (!deadline) {
      changed.wait(lock, ready);
      return true;
    }
    return changed.wait_until(lock, *deadline, ready);
  }
};

}  // namespace detail
}  // namespace quv::sync
