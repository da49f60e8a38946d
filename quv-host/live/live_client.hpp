// The program's handle on the live connection, kept by the interface host for the whole run: the sending side of
// the supervisor's command channel and the slot of the message hook.
//
//   session watcher:          client.send(LiveCommand::Start) when signed in, StopIfRunning when signed out
//   window "main" focused:    client.send(LiveCommand::Wake)
//   the application's set-up: client.set_message_hook([](std::string_view message_json) { ... })   // once
#pragma once

#include "quv-core/sync/channel.hpp"
#include "quv-host/live/live_machine.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

namespace quv::host::live {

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
  bool set(MessageHook hook) {
    auto* candidate = new MessageHook(std::move(hook));
    MessageHook* empty = nullptr;
    if (hook_.compare_exchange_strong(empty, candidate, std::memory_order_acq_rel)) return true;
    delete candidate;
    return false;
  }
  // The installed hook, or nullptr.
  const MessageHook* get() const { return hook_.load(std::memory_order_acquire); }

 private:
  std::atomic<MessageHook*> hook_{nullptr};
};

struct LiveClient {
  // The supervisor's command input; copies may be held elsewhere (the session watcher keeps one). Empty: no live
  // connection runs, and commands are dropped.
  sync::Sender<LiveCommand> commands;
  // The cell the supervisor reads at each delivery.
  std::shared_ptr<MessageHookSlot> hook_slot = std::make_shared<MessageHookSlot>();

  // Never blocks; dropped silently once the supervisor has ended.
  void send(LiveCommand command) const { (void)commands.send(command); }
  // Installs the hook unless one is installed already (then false, and `hook` is dropped). Messages delivered
  // before it reach only the interface; nothing is kept for it.
  bool set_message_hook(MessageHook hook) const { return hook_slot->set(std::move(hook)); }
};

}  // namespace quv::host::live
