// A watch cell: the latest value of something that changes, with a version that grows with every change so a
// reader can wait for "newer than what I saw". Waiting from a coroutine: `async_changed` in runtime.hpp.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "quv-core/sync/wait.hpp"

namespace quv::sync {

template <class T>
struct Versioned {
  T value;
  uint64_t version;
};

template <class T>
class Watch {
 public:
  explicit Watch(T initial = T{}) : value_(std::move(initial)) {}
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Replaces the value and wakes the waiters; the new version.
  uint64_t set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
    ++version_;
    wait_.wake_all();
    return version_;
  }
  // Replaces the value only when it differs from the current one; true when it did.
  bool set_if_changed(T value)
    requires std::equality_comparable<T>
  {
    std::lock_guard lock(mutex_);
    if (value_ == value) return false;
    value_ = std::move(value);
    ++version_;
    wait_.wake_all();
    return true;
  }

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  Versioned<T> read() const {
    std::lock_guard lock(mutex_);
    return {value_, version_};
  }
  uint64_t version() const {
    std::lock_guard lock(mutex_);
    return version_;
  }

  // Waits until the version is above `seen`; the value then, or nothing on timeout. Version 0 is the initial value.
  std::optional<Versioned<T>> wait_changed(uint64_t seen, Clock::duration timeout) {
    return wait_changed_until(seen, deadline_after(timeout));
  }
  std::optional<Versioned<T>> wait_changed_until(uint64_t seen, std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    if (!wait_.wait(lock, deadline, [&] { return version_ > seen; })) return std::nullopt;
    return Versioned<T>{value_, version_};
  }

  // For async_changed: the value if newer than `seen`, or park the waiter until the next change.
  std::optional<Versioned<T>> read_newer_or_park(uint64_t seen, const std::shared_ptr<detail::AsyncWaiter>& waiter) {
    std::lock_guard lock(mutex_);
    if (version_ > seen) return Versioned<T>{value_, version_};
    wait_.parked.push_back(waiter);
    return std::nullopt;
  }
  void unpark(const std::shared_ptr<detail::AsyncWaiter>& waiter) {
    std::lock_guard lock(mutex_);
    wait_.unpark(waiter);
  }

 private:
  mutable std::mutex mutex_;
  T value_;
  uint64_t version_ = 0;
  detail::WaitPoint wait_;
};

}  // namespace quv::sync
