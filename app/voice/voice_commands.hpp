// The five voice commands of the interface: may the microphone be used, start a recording with a live level, stop
// it and get the clip, cancel it, and take a finished clip's WAV bytes once. The bodies work on `VoiceState`; the
// entries of the application's command table read the managed state (key "voice") and run the four asynchronous
// ones on the blocking pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/command_table.hpp"
#include "app/voice/voice_state.hpp"
#include "app/voice/voice_watcher.hpp"
#include "quv-core/expected/expected.hpp"

namespace quv::app {

// The answer of voice_start.
struct VoiceStarted {
  std::string id;
  std::string recorded_at;
};

// "granted", "prompt", "denied" or "unavailable"; "granted" at once while a recording runs.
std::string_view voice_permission(VoiceState& state);
// Opens the microphone (up to about 5 s) and registers a recording watched with `outputs`. Fails with a code.
Expected<VoiceStarted, std::string_view> voice_start(const std::shared_ptr<VoiceState>& state, VoiceOutputs outputs);
// Ends the recording by hand: reason "user".
Expected<VoiceStopped, std::string_view> voice_stop(VoiceState& state);
// Ends the recording without keeping anything, and makes a start still opening the microphone give up.
VoiceStopped voice_cancel(VoiceState& state);
// The WAV bytes of the waiting clip `id`, removed from the list.
Expected<std::vector<uint8_t>, std::string_view> voice_take(VoiceState& state, std::string_view id);

// The command table's bodies.
boost::asio::awaitable<Outcome> voice_permission_command(fw::Invoke call);
boost::asio::awaitable<Outcome> voice_start_command(fw::Invoke call);
boost::asio::awaitable<Outcome> voice_stop_command(fw::Invoke call);
boost::asio::awaitable<Outcome> voice_cancel_command(fw::Invoke call);
Outcome voice_take_command(const fw::Invoke& call);

}  // namespace quv::app
