// The interface host's handle on the live connection: the sending side of its command channel and the slot of the
// message hook that the application's set-up fills once. The interface host's set-up makes both and hands the
// receiving side to the live supervisor (`start_live_connection`).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "quv-core/sync/channel.hpp"

namespace quv::app {

enum class LiveCommand : uint8_t { Start = 0, StopIfRunning = 2, Wake = 3 };

// Receives every delivered live message as JSON text.
using MessageHook = std::function<void(std::string_view message_json)>;

// A cell filled once and never replaced: the first `set` wins.
class MessageHookSlot {
 public:
  bool set(MessageHook hook) {
    std::lock_guard lock(mutex_);
    if (hook_) return false;
    hook_ = std::move(hook);
    return true;
  }
  // The hook, once set.
  MessageHook get() const {
    std::lock_guard lock(mutex_);
    return hook_;
  }

 private:
  mutable std::mutex mutex_;
  MessageHook hook_;
};

struct LiveClient {
  sync::Sender<LiveCommand> commands;
  std::shared_ptr<MessageHookSlot> hook = std::make_shared<MessageHookSlot>();

  // A send never waits; a supervisor that has ended loses the command.
  void send(LiveCommand command) const { (void)commands.send(command); }
};

}  // namespace quv::app
