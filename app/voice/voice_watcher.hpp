// The watcher of a recording ("quv-voice-watch"): every 40 ms it sends the interface the level of the audio that
// arrived since its last look, and ends the recording when the signal path decided to stop, the microphone failed
// or its own cycle limit ran out. Finishing (shared with the stop command) turns the recording into a clip.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/voice/voice_state.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app {

// Where a recording's news goes: its levels to the page that started it, its automatic end to every window.
struct VoiceOutputs {
  std::function<void(float level_db)> level;
  std::function<void(const VoiceStopped& stopped)> stopped;
};

// The level as a JSON number written as the shortest decimal that reads back as the same 32-bit value (-37.52,
// -120.0), not the longer text of the nearest double.
json::Value level_json(float level_db);

// Starts the watcher of the recording `id` for at most `cycle_limit` cycles of `state.watch_period`. A watcher that
// cannot start is logged; the recording then ends only by a command.
void start_voice_watcher(std::shared_ptr<VoiceState> state, std::string id, uint64_t cycle_limit,
                         VoiceOutputs outputs);

// The first half of ending a recording: the registered one taken out of the state (none when there is none or the
// lock is poisoned), the microphone stopped and the busy flag cleared, whether or not a recording was there.
std::optional<VoiceRecording> voice_end_recording(VoiceState& state);

// Ends the registered recording, if any: takes it out of the state, stops the microphone, clears the busy flag,
// and builds and keeps its clip when speech was heard. Without speech the reason becomes "no_speech" unless it is
// "user" or "microphone_failed".
VoiceStopped voice_finish(VoiceState& state, std::string_view reason);

// As voice_finish, for the recording `id` only: when another recording (or none) is registered, nothing is touched
// (not the microphone, not the busy flag) and the answer is none. The watcher ends its own recording this way, so
// that a stop and a new start between its look and its finishing never end the newer recording.
std::optional<VoiceStopped> voice_finish_recording(VoiceState& state, std::string_view reason, std::string_view id);

}  // namespace quv::app
