// A live emitter for tests: records every event and lets a test wait for one.
#pragma once

#include "quv-host/live/live_supervisor.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quv::test {

class RecordingLiveEmitter final : public host::live::LiveEmitter {
 public:
  struct Emitted {
    std::string event;
    std::string payload;
    bool operator==(const Emitted&) const = default;
  };

  void emit(std::string_view event, std::string payload_json) override {
    {
      std::lock_guard lock(mutex_);
      emitted_.push_back({std::string(event), std::move(payload_json)});
    }
    changed_.notify_all();
  }

  std::vector<Emitted> emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  // The payloads of one event, in order.
  std::vector<std::string> payloads(std::string_view event) const {
    std::vector<std::string> out;
    for (const auto& e : emitted()) {
      if (e.event == event) out.push_back(e.payload);
    }
    return out;
  }
  // Waits until the event with this payload has been emitted at least `count` times; false after the timeout.
  bool wait_for(std::string_view event, std::string_view payload, size_t count = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      size_t seen = 0;
      for (const auto& e : emitted_) seen += e.event == event && e.payload == payload ? 1 : 0;
      return seen >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Emitted> emitted_;
};

}  // namespace quv::test
