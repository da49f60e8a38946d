// The live connection behind the interface host: quv-host's live supervisor, whose "live://state" and
// "live://message" reach every window through the framework.
//
//   make_ui_host_plugin({.runtime = runtime, .start_live = live_connection_starter(runtime)})
#pragma once

#include <memory>

#include "app/commands/ui_host.hpp"
#include "app/tracking/framework_emitter.hpp"
#include "framework/handle.hpp"
#include "quv-host/live/live_supervisor.hpp"

namespace quv::app {

// The live connection's events as framework events to every window (a failed emission is dropped).
class FrameworkLiveEmitter final : public host::live::LiveEmitter {
 public:
  explicit FrameworkLiveEmitter(fw::AppHandle app) : events_(std::move(app)) {}
  void emit(std::string_view event, std::string payload_json) override {
    (void)events_.emit(event, std::move(payload_json));
  }

 private:
  FrameworkEventEmitter events_;
};

// Starts the supervisor on `runtime` with one TLS configuration for all its sockets (none when it cannot be built:
// each socket then makes its own); the supervisor's end is not waited for.
StartLiveConnection live_connection_starter(std::shared_ptr<sync::Runtime> runtime);

}  // namespace quv::app
