// A mutex over a value that marks itself poisoned when an exception escapes while it is held, so that later
// users can tell the value may be half-changed and take their fallback instead.
//
//   quv::sync::Mutex<OutboxDb> outbox(...);
//   auto guard = outbox.lock();
//   if (guard.poisoned()) return fallback;   // the lock is held all the same
//   use(*guard);
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "quv-core/expected/expected.hpp"

namespace quv::sync {

// The error of Mutex::with on a poisoned mutex.
struct Poisoned {};

template <class T>
class Mutex {
 public:
  template <class... Args>
  explicit Mutex(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Holds the lock while alive. Leaving its scope by an exception poisons the mutex.
  class [[nodiscard]] Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_), poisoned_(other.poisoned_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() { release(); }

    // Whether the mutex was poisoned when this guard took it.
    bool poisoned() const { return poisoned_; }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    // Lets go of the lock early.
    void unlock() { release(); }

   private:
    friend class Mutex;
    explicit Guard(Mutex& owner)
        : owner_(&owner), exceptions_(std::uncaught_exceptions()), poisoned_(owner.poisoned_) {}
    void release() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
      owner_->mutex_.unlock();
      owner_ = nullptr;
    }
    Mutex* owner_;
    int exceptions_;
    bool poisoned_;
  };

  // Waits for the lock. The guard tells whether the mutex is poisoned; the value is reachable either way.
  Guard lock() {
    mutex_.lock();
    return Guard(*this);
  }
  std::optional<Guard> try_lock() {
    if (!mutex_.try_lock()) return std::nullopt;
    return Guard(*this);
  }

  // Runs `f(value)` under the lock, or gives Poisoned without running it. An exception from `f` poisons the
  // mutex and goes on to the caller.
  template <class F>
  auto with(F&& f) -> Expected<std::invoke_result_t<F, T&>, Poisoned> {
    Guard guard = lock();
    if (guard.poisoned()) return unexpected(Poisoned{});
    if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
      std::forward<F>(f)(*guard);
      return {};
    } else {
      return std::forward<F>(f)(*guard);
    }
  }

  bool is_poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }
  // Declares the value sound again (after the caller has repaired or replaced it).
  void clear_poison() {
    std::lock_guard lock(mutex_);
    poisoned_ = false;
  }

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace quv::sync
