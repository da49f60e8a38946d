// The live connection's supervisor: the one long-lived task, which owns the live machine, carries out its effects
// (token, socket, refresh, probe and timer tasks) and delivers "live://state" {"state","resync"} and "live://message"
// (each accepted message) to every window through the LiveEmitter, then each message as compact JSON text to the
// message hook. It ends when every sender of its commands is gone.
//
// The interface host starts it once at its set-up:
//
//   quv::host::live::LiveClient live;                    // kept in UiHost
//   auto [commands, receiver] = quv::sync::make_channel<LiveCommand>();
//   live.commands = std::move(commands);
//   spawn_live_supervisor(runtime, {service_client, emitter, live.hook_slot, std::move(receiver),
//                                   make_live_tls_config(), live_seed_from_system()});
#pragma once

#include "quv-core/sync/channel.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/live/live_client.hpp"
#include "quv-host/live/live_machine.hpp"
#include "quv-host/live/live_socket.hpp"
#include "quv-host/session/client.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quv::host::live {

inline constexpr std::string_view kLiveStateEvent = "live://state";
inline constexpr std::string_view kLiveMessageEvent = "live://message";

// How the live connection reaches every window of the interface: one event name and its JSON payload. Called from
// the runtime's workers; an implementation must not wait on the main thread, and its failures are its own.
class LiveEmitter {
 public:
  virtual ~LiveEmitter() = default;
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

struct LiveSupervisorSetup {
  std::shared_ptr<ServiceClient> service;  // the session, and the base URL of the live endpoint
  std::shared_ptr<LiveEmitter> emitter;
  std::shared_ptr<MessageHookSlot> hook_slot;
  sync::Receiver<LiveCommand> commands;
  std::shared_ptr<const LiveTlsConfig> tls;  // nothing: each socket builds its own default configuration
  uint64_t seed = 1;                         // of the back-off jitter; 0 counts as 1
  LiveSocketTimeouts socket_timeouts = {};
};

// Starts the supervisor on `runtime`, which must outlive it; the receiver hears when it has ended.
sync::ReplyReceiver<sync::Unit> spawn_live_supervisor(sync::Runtime& runtime, LiveSupervisorSetup setup);

// 8 bytes of the system's random source, for the seed.
uint64_t live_seed_from_system();

// {"state":"waiting","resync":true}
std::string live_state_payload(LiveState state, bool resync);

}  // namespace quv::host::live
