// A tracker stand-in for the upload and the store claim: it keeps the messages they send and answers the question
// about a pending pause.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tracking/tracker.hpp"

namespace quv::app::testing {

// Answers PendingPause with `pending` and keeps every other command it receives.
class RecordingTracker {
 public:
  RecordingTracker() {
    auto [sender, receiver] = sync::make_channel<TrackerCommand>();
    sender_ = std::move(sender);
    thread_ = std::thread([this, receiver = std::move(receiver)]() mutable {
      while (!stopping_) {
        auto command = receiver.recv_timeout(std::chrono::milliseconds(20));
        if (!command) continue;
        if (auto* question = std::get_if<tracker_command::PendingPause>(&*command)) {
          std::optional<bool> answer;
          {
            std::lock_guard lock(mutex_);
            answer = pending;
          }
          if (answer_pending_pause) question->reply.send(answer);
          continue;  // without an answer the reply is dropped: the round sees a closed channel
        }
        std::lock_guard lock(mutex_);
        if (auto* server = std::get_if<tracker_command::ServerTracking>(&*command)) server_tracking_.push_back(*server);
        if (auto* synced = std::get_if<tracker_command::PauseSynced>(&*command)) pause_synced_.push_back(synced->paused);
        if (auto* session = std::get_if<tracker_command::Session>(&*command)) sessions_.push_back(session->user_id);
      }
    });
  }
  ~RecordingTracker() {
    stopping_ = true;
    thread_.join();
  }

  TrackerSender sender() const { return sender_; }
  // Waits until every command sent before this call was handled: the channel keeps their order, and this question
  // comes after them. What the round sent last may still be on its way when the round has returned.
  void drain() const {
    auto [reply, answer] = sync::make_reply<std::optional<bool>>();
    if (!sender_.send(tracker_command::PendingPause{std::move(reply)})) return;
    (void)answer.recv_timeout(std::chrono::seconds(30));  // answered, or dropped when no answer is given
  }
  void set_pending(std::optional<bool> value) {
    std::lock_guard lock(mutex_);
    pending = value;
  }
  // The ServerTracking messages received, in order.
  std::vector<tracker_command::ServerTracking> server_tracking() const {
    drain();
    std::lock_guard lock(mutex_);
    return server_tracking_;
  }
  // The paused values of the PauseSynced messages.
  std::vector<bool> pause_synced() const {
    drain();
    std::lock_guard lock(mutex_);
    return pause_synced_;
  }
  // The user ids of the Session messages.
  std::vector<std::optional<std::string>> sessions() const {
    drain();
    std::lock_guard lock(mutex_);
    return sessions_;
  }

  std::atomic<bool> answer_pending_pause{true};

 private:
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::optional<bool> pending;
  std::vector<tracker_command::ServerTracking> server_tracking_;
  std::vector<bool> pause_synced_;
  std::vector<std::optional<std::string>> sessions_;
  TrackerSender sender_;
  std::thread thread_;
};

}  // namespace quv::app::testing
