// The live connection as the rest of the program sees it.
//
// The interface host starts it once at its set-up and keeps the LiveClient for the whole run:
//
//   auto live = quv::host::live::start_live_connection(runtime, service_client, emitter);
//   session_watcher_commands = live.commands();          // sends Start when signed in, StopIfRunning when not
//   live.send(LiveCommand::Wake);                        // when the window "main" gains focus
//   live.set_message_hook([](std::string_view message) { ... });   // once, by the application's set-up
//
// The supervisor task owns the live machine, carries out its effects (token, socket, refresh, probe and timer
// tasks), and delivers: "live://state" {"state","resync"} and "live://message" (each accepted message) to every
// window through the LiveEmitter, then each message as compact JSON text to the MessageHook. It ends when every
// command sender is gone.
#pragma once

#include "quv-core/sync/channel.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/live/live_machine.hpp"
#include "quv-host/live/live_socket.hpp"
#include "quv-host/session/client.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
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

// Receives every delivered live message as compact JSON text, borrowed for the call, on a runtime worker; the
// supervisor waits for it to return before it goes on.
using MessageHook = std::function<void(std::string_view message_json)>;

// A set-once cell: filled at most once, never emptied; reading a filled cell takes no lock.
class MessageHookSlot {
 public:
  MessageHookSlot() = default;
  MessageHookSlot(const MessageHookSlot&) = delete;
  MessageHookSlot& operator=(const MessageHookSlot&) = delete;
  ~MessageHookSlot() { delete hook_.load(); }

  // False when a hook was installed already; `hook` is then dropped without ever being called.
  bool set(MessageHook hook);
  // The installed hook, or nullptr.
  const MessageHook* get() const { return hook_.load(std::memory_order_acquire); }

 private:
  std::atomic<MessageHook*> hook_{nullptr};
};

// The program's handle on the live connection, kept by the interface host.
class LiveClient {
 public:
  LiveClient(sync::Sender<LiveCommand> commands, std::shared_ptr<MessageHookSlot> hook_slot)
      : commands_(std::move(commands)), hook_slot_(std::move(hook_slot)) {}

  // Never blocks; dropped silently once the supervisor has ended.
  void send(LiveCommand command) const { (void)commands_.send(command); }
  // A further sender of the same commands (the session watcher keeps one).
  sync::Sender<LiveCommand> commands() const { return commands_; }
  // Installs the hook unless one is installed already (then false, and `hook` is dropped). Messages delivered
  // before it reach only the interface.
  bool set_message_hook(MessageHook hook) const { return hook_slot_->set(std::move(hook)); }

 private:
  sync::Sender<LiveCommand> commands_;
  std::shared_ptr<MessageHookSlot> hook_slot_;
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

// The interface host's set-up step: a command channel and an empty hook slot, 8 bytes of the system's randomness
// as the seed, one TLS configuration for every socket, and the supervisor started. The client starts idle: the
// session watcher's Start connects it.
LiveClient start_live_connection(sync::Runtime& runtime, std::shared_ptr<ServiceClient> service,
                                 std::shared_ptr<LiveEmitter> emitter);

// {"state":"waiting","resync":true}
std::string live_state_payload(LiveState state, bool resync);

}  // namespace quv::host::live
