// An unbounded multi-producer, single-consumer channel, and the one-slot reply built on it.
//
//   auto [commands, inbox] = quv::sync::make_channel<TrackerCommand>();
//   auto [reply, answer] = quv::sync::make_reply<TrackerStatus>();
//   commands.send(TrackerCommand::resume(std::move(reply)));
//   auto status = answer.recv_timeout(std::chrono::seconds(5));  // Timeout, or Disconnected if never answered
//
// Receiving from a coroutine: `quv::sync::async_recv` in runtime.hpp.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "quv-core/expected/expected.hpp"
#include "quv-core/sync/wait.hpp"

namespace quv::sync {

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::deque<T> queue;
  size_t senders = 1;
  bool receiver_alive = true;
  WaitPoint wait;
};

}  // namespace detail

template <class T>
class Receiver;
template <class T>
struct ChannelPair;
template <class T>
ChannelPair<T> make_channel();
template <class T>
struct ReplyPair;
template <class T>
ReplyPair<T> make_reply();

// A sending end. Copies are further senders of the same channel; the channel disconnects when the last one goes.
template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) { add_sender(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      Sender copy(other);
      std::swap(state_, copy.state_);
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { drop(); }

  // Queues the value; false (and the value is dropped) when the receiver is gone. Never blocks.
  bool send(T value) const {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_alive) {
        state_->queue.push_back(std::move(value));
        state_->wait.wake_all();
        return true;
      }
    }
    return false;  // `value` is destroyed here, outside the lock
  }

  // True once the receiver is gone (every later send fails).
  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

 private:
  template <class U>
  friend ChannelPair<U> make_channel();
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  void add_sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void drop() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->wait.wake_all();
    }
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// The one receiving end. When it goes, queued values are dropped and every send fails.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Waits for the next value; Disconnected once the queue is empty and every sender is gone.
  Expected<T, RecvError> recv() { return recv_deadline(std::nullopt); }
  // As recv, but gives Timeout when nothing arrived within `timeout` (monotonic clock).
  Expected<T, RecvError> recv_timeout(Clock::duration timeout) { return recv_deadline(deadline_after(timeout)); }
  // As recv, up to a monotonic deadline (none: no limit).
  Expected<T, RecvError> recv_deadline(std::optional<Clock::time_point> deadline) {
    if (!state_) return unexpected(RecvError::Disconnected);
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->wait.wait(lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!ready) return unexpected(RecvError::Timeout);
    return take(lock);
  }
  // The next value if one is queued: Empty when none is, Disconnected when none can come.
  Expected<T, RecvError> try_recv() {
    if (!state_) return unexpected(RecvError::Disconnected);
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty() && state_->senders != 0) return unexpected(RecvError::Empty);
    return take(lock);
  }

  // For async_recv: try_recv, and when it gives Empty, park the waiter so that the next change wakes it.
  Expected<T, RecvError> try_recv_or_park(const std::shared_ptr<detail::AsyncWaiter>& waiter) {
    if (!state_) return unexpected(RecvError::Disconnected);
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty() && state_->senders != 0) {
      state_->wait.parked.push_back(waiter);
      return unexpected(RecvError::Empty);
    }
    return take(lock);
  }
  void unpark(const std::shared_ptr<detail::AsyncWaiter>& waiter) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->wait.unpark(waiter);
  }

 private:
  template <class U>
  friend ChannelPair<U> make_channel();
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  Expected<T, RecvError> take(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) return unexpected(RecvError::Disconnected);
    // GCC 12 at -O3 follows the moves of a variant holding a reply sender along paths its index rules out, and
    // warns that the sender's parts are read uninitialized: a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
#pragma GCC diagnostic pop
  }
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    // Queued values may hold reply senders whose receivers are waiting: they now see Disconnected.
    dropped.clear();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
struct ChannelPair {
  Sender<T> sender;
  Receiver<T> receiver;
};

template <class T>
ChannelPair<T> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return ChannelPair<T>{Sender<T>(state), Receiver<T>(state)};
}

// The sending end of a one-slot reply: sends at most once. Dropping it unsent tells the receiver Disconnected.
template <class T>
class ReplySender {
 public:
  ReplySender() = default;
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) noexcept = default;
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;

  // Delivers the answer; false when the receiver is gone or an answer was already sent.
  bool send(T value) {
    if (!sender_) return false;
    const bool delivered = sender_->send(std::move(value));
    sender_.reset();
    return delivered;
  }
  // True while an answer can still be sent and someone waits for it.
  bool is_open() const { return sender_ && !sender_->is_closed(); }

 private:
  template <class U>
  friend ReplyPair<U> make_reply();
  explicit ReplySender(Sender<T> sender) : sender_(std::move(sender)) {}
  std::optional<Sender<T>> sender_;
};

// The receiving end of a one-slot reply; the same receive calls as a channel's Receiver.
template <class T>
using ReplyReceiver = Receiver<T>;

template <class T>
struct ReplyPair {
  ReplySender<T> sender;
  ReplyReceiver<T> receiver;
};

template <class T>
ReplyPair<T> make_reply() {
  auto [sender, receiver] = make_channel<T>();
  return ReplyPair<T>{ReplySender<T>(std::move(sender)), std::move(receiver)};
}

}  // namespace quv::sync
