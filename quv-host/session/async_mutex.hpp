// A mutex for coroutine tasks: waiting for it suspends the task instead of blocking a worker, and waiters get it in
// the order they asked. The guard releases it, also when a task that was granted it is dropped before resuming.
#pragma once

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quv::host {

class AsyncMutex {
 public:
  class [[nodiscard]] Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (owner_ != nullptr) std::exchange(owner_, nullptr)->unlock();
    }

   private:
    AsyncMutex* owner_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // The mutex at once when nobody holds it, without a turn through the executor; none when it is held.
  std::optional<Guard> try_lock() {
    std::lock_guard lock(mutex_);
    if (locked_) return std::nullopt;
    locked_ = true;
    return Guard(this);
  }

  boost::asio::awaitable<Guard> lock() {
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Guard)>(
        [this](auto handler) {
          auto executor = boost::asio::get_associated_executor(handler);
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          auto grant = [shared, executor](Guard guard) mutable {
            boost::asio::post(executor, [shared, guard = std::move(guard)]() mutable {
              std::move(*shared)(std::move(guard));
            });
          };
          std::unique_lock lock(mutex_);
          if (!locked_) {
            locked_ = true;
            lock.unlock();
            grant(Guard(this));
            return;
          }
          waiters_.push_back(std::move(grant));
        },
        boost::asio::use_awaitable);
  }

 private:
  void unlock() {
    std::unique_lock lock(mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    auto next = std::move(waiters_.front());
    waiters_.pop_front();
    lock.unlock();
    next(Guard(this));  // stays locked: ownership passes to the next waiter
  }

  std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::function<void(Guard)>> waiters_;
};

}  // namespace quv::host
