// The caption thread's messages: everything else reaches the thread only through this channel.
#pragma once

#include <variant>
#include <vector>

#include "quv-core/captions/recognition.hpp"
#include "quv-core/settings/settings.hpp"
#include "quv-core/sync/channel.hpp"

namespace quv::app {

// The controls pressed to switch captions on, in order, and whether Windows Live Captions was started.
struct SwitchOnResult {
  std::vector<captions::PressKind> pressed;
  bool live_captions_started = false;
  bool operator==(const SwitchOnResult&) const = default;
};

// {"pressed":["more","toggle"],"live_captions_started":false}
std::string switch_on_result_json(const SwitchOnResult& result);

namespace caption_command {
// New switches; the thread keeps its own copy and publishes the status.
struct Watch {
  settings::MeetingWatch watch;
};
// Ticks run only while an account is signed in; signing out forgets the call.
struct SignedIn {
  bool signed_in = false;
};
// Stop reading the current call's captions.
struct Ignore {};
// Try to switch captions on; exactly one result goes to `reply`.
struct SwitchOn {
  bool live_captions = false;
  sync::ReplySender<SwitchOnResult> reply;
};
}  // namespace caption_command

using CaptionCommand =
    std::variant<caption_command::Watch, caption_command::SignedIn, caption_command::Ignore, caption_command::SwitchOn>;
using CaptionSender = sync::Sender<CaptionCommand>;
using CaptionReceiver = sync::Receiver<CaptionCommand>;

}  // namespace quv::app
