// The voice notes' shared state: the microphone back end, the recording under way with its recorder, and the
// finished clips waiting for the interface; and the sink that feeds the device's audio to the recording.
//
// Lock order: `active` then a recorder (the watcher only); every other path holds one of `mic`, `active`, a
// recorder and `clips` at a time. The sink holds the slot's lock only to take the recorder, never both.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/voice/mic_backend.hpp"
#include "quv-core/events/event_id.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-core/voice/recorder.hpp"

namespace quv::app {

inline constexpr std::string_view kVoiceLogTarget = "quv_desktop_lib::voice";
inline constexpr size_t kClipsKept = 4;
inline constexpr uint64_t kWatchCycles = 1'750;  // 70 s of 40 ms cycles

using SharedRecorder = std::shared_ptr<sync::Mutex<voice::VoiceRecorder>>;

// Where the sink finds the recorder: empty until the stream is open and its format known.
using RecorderSlot = std::shared_ptr<sync::Mutex<SharedRecorder>>;

// Processes one device buffer into the slot's recorder; dropped when the slot is empty or a lock is poisoned.
void voice_process_samples(const RecorderSlot& slot, std::span<const float> samples);
// The sink handed to the back end: holds one reference to the slot.
AudioSink voice_audio_sink(RecorderSlot slot);

struct VoiceRecording {
  std::string id;  // a version-7 UUID, lower case
  SharedRecorder recorder;
  uint64_t started_ms = 0;
};

// What the interface learns about a finished clip.
struct VoiceClip {
  std::string id;
  std::string recorded_at;
  uint64_t duration_ms = 0;
  std::string mime = "audio/wav";
  uint64_t size = 0;
  bool operator==(const VoiceClip&) const = default;
};

struct StoredClip {
  VoiceClip clip;
  std::vector<uint8_t> wav;
};

// "silence", "max_duration", "no_speech", "microphone_failed", "user" or "cancelled", with the clip if any.
struct VoiceStopped {
  std::string reason;
  std::optional<VoiceClip> clip;
  bool operator==(const VoiceStopped&) const = default;
};
json::Value voice_stopped_json(const VoiceStopped& stopped);

// The failure codes of the voice commands.
inline constexpr std::string_view kRecorderUnavailable = "recorder_unavailable";
inline constexpr std::string_view kAlreadyRecording = "already_recording";
inline constexpr std::string_view kNotRecording = "not_recording";
inline constexpr std::string_view kMicrophoneDenied = "microphone_denied";
inline constexpr std::string_view kNoMicrophone = "no_microphone";
inline constexpr std::string_view kMicrophoneFailed = "microphone_failed";
inline constexpr std::string_view kNoSuchClip = "no_such_clip";

struct VoiceState {
  VoiceState(std::shared_ptr<std::atomic<bool>> busy_flag, std::unique_ptr<MicBackend> backend,
             std::shared_ptr<Clock> clock_source = system_clock(),
             std::shared_ptr<RandomSource> random_source = system_random())
      : busy(std::move(busy_flag)),
        mic(std::move(backend)),
        clock(std::move(clock_source)),
        random(std::move(random_source)) {}

  // Set from the registration of a recording until it is finished or cancelled; the update loop and the tracker
  // thread read the same flag.
  std::shared_ptr<std::atomic<bool>> busy;
  sync::Mutex<std::unique_ptr<MicBackend>> mic;
  sync::Mutex<std::optional<VoiceRecording>> active;
  sync::Mutex<std::vector<StoredClip>> clips;  // oldest first, at most kClipsKept
  std::atomic<uint64_t> generation{0};         // raised by every cancel
  std::atomic<bool> starting{false};

  std::shared_ptr<Clock> clock;
  std::shared_ptr<RandomSource> random;
  std::mutex ids_mutex;
  IdClock ids;
  // The watcher's rhythm: a cycle every `watch_period`, at most `watch_cycles` of them.
  std::chrono::milliseconds watch_period{40};
  uint64_t watch_cycles = kWatchCycles;
};

}  // namespace quv::app
