// The tracker's events through the application framework: to every window and to the program's own listeners.
// The framework queues an emission made off the main thread and returns at once, so the tracker never waits on
// the main thread.
#pragma once

#include "app/tracking/emitter.hpp"
#include "framework/handle.hpp"

namespace quv::app {

class FrameworkEventEmitter : public EventEmitter {
 public:
  explicit FrameworkEventEmitter(fw::AppHandle app) : app_(std::move(app)) {}
  Expected<void, std::string> emit(std::string_view event, std::string payload_json) override;

 private:
  fw::AppHandle app_;
};

}  // namespace quv::app
