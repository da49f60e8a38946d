// An emitter for tests: records every event, can be told to fail, and hands each event to a listener on the
// emitting thread (a listener that needs the main thread posts its work there, as the real framework does).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/tracking/emitter.hpp"

namespace quv::app {

struct EmittedEvent {
  std::string event;
  std::string payload;
  bool operator==(const EmittedEvent&) const = default;
};

class RecordingEmitter : public EventEmitter {
 public:
  Expected<void, std::string> emit(std::string_view event, std::string payload_json) override {
    EmittedEvent emitted{std::string(event), std::move(payload_json)};
    std::function<void(const EmittedEvent&)> listener;
    {
      std::lock_guard lock(mutex_);
      if (fail_) return unexpected(std::string("emit failed"));
      events_.push_back(emitted);
      listener = listener_;
    }
    if (listener) listener(emitted);
    return {};
  }

  std::vector<EmittedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The payloads of one event name, in order.
  std::vector<std::string> payloads(std::string_view event) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const EmittedEvent& emitted : events_) {
      if (emitted.event == event) out.push_back(emitted.payload);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  void set_failing(bool fail) {
    std::lock_guard lock(mutex_);
    fail_ = fail;
  }
  void set_listener(std::function<void(const EmittedEvent&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> events_;
  std::function<void(const EmittedEvent&)> listener_;
  bool fail_ = false;
};

}  // namespace quv::app
