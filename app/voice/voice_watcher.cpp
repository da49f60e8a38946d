#include "app/voice/voice_watcher.hpp"

#include <charconv>
#include <thread>

#include "quv-core/log/log.hpp"
#include "quv-core/sync/thread.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kVoiceWatcherLog{kVoiceLogTarget};

std::string_view reason_of(voice::AutoStop stop) {
  switch (stop) {
    case voice::AutoStop::Silence:
      return "silence";
    case voice::AutoStop::NoSpeech:
      return "no_speech";
    case voice::AutoStop::MaxDuration:
    case voice::AutoStop::Running:
      break;
  }
  return "max_duration";
}

// One look at the recording: its level since the last look and the signal path's decision; none when the watched
// recording is no longer the registered one (or the state is unusable), which ends the watcher silently.
struct Look {
  std::optional<float> level;
  std::optional<voice::AutoStop> stop;  // none: the recorder could not be read this time
};

std::optional<Look> look(VoiceState& state, std::string_view id) {
  auto active = state.active.lock();
  if (active.poisoned() || !active->has_value() || (*active)->id != id) return std::nullopt;
  auto recorder = (*active)->recorder->lock();
  if (recorder.poisoned()) return Look{};
  Look seen{recorder->take_meter_level(), recorder->stop};
  return seen;
}

void watch(std::shared_ptr<VoiceState> state, std::string id, uint64_t cycle_limit, VoiceOutputs outputs) {
  std::string_view reason;
  for (uint64_t cycles = 0;; ++cycles) {
    if (cycles >= cycle_limit) {
      reason = "max_duration";
      break;
    }
    std::this_thread::sleep_for(state->watch_period);
    std::optional<Look> seen = look(*state, id);
    if (!seen) return;
    if (seen->level && outputs.level) outputs.level(*seen->level);
    if (!seen->stop) continue;
    if (*seen->stop != voice::AutoStop::Running) {
      reason = reason_of(*seen->stop);
      break;
    }
    auto mic = state->mic.lock();
    if (mic.poisoned()) continue;
    const bool failed = *mic && (*mic)->failed();
    mic.unlock();
    if (failed) {
      reason = "microphone_failed";
      break;
    }
  }
  std::optional<VoiceStopped> stopped = voice_finish_recording(*state, reason, id);
  if (stopped && outputs.stopped) outputs.stopped(*stopped);
}

void stop_microphone(VoiceState& state) {
  {
    auto mic = state.mic.lock();
    if (!mic.poisoned() && *mic) (*mic)->stop();
  }
  state.busy->store(false);
}

std::optional<VoiceStopped> finish(VoiceState& state, std::string_view reason, std::optional<std::string_view> only) {
  std::optional<VoiceRecording> recording;
  if (only) {
    auto active = state.active.lock();
    if (active.poisoned() || !active->has_value() || (*active)->id != *only) return std::nullopt;
    recording = std::exchange(*active, std::nullopt);
    active.unlock();
    stop_microphone(state);
  } else {
    recording = voice_end_recording(state);
  }
  VoiceStopped stopped{std::string(reason), std::nullopt};
  if (!recording) return stopped;

  // The microphone is stopped, so the sink has let go of the recorder: nothing changes it any more.
  std::vector<int16_t> pcm;
  {
    const bool last = recording->recorder.use_count() == 1;
    auto recorder = recording->recorder->lock();
    if (recorder.poisoned()) return stopped;
    if (!recorder->speech_heard) {
      if (reason != "user" && reason != "microphone_failed") stopped.reason = "no_speech";
      return stopped;
    }
    pcm = last ? std::move(recorder->pcm) : recorder->pcm;
  }
  StoredClip stored{VoiceClip{recording->id, format_rfc3339_ms(static_cast<int64_t>(recording->started_ms)),
                              voice::clip_duration_ms(pcm.size()), "audio/wav", voice::wav_size(pcm.size())},
                    voice::wav_bytes(pcm)};
  stopped.clip = stored.clip;
  auto clips = state.clips.lock();
  if (!clips.poisoned()) {
    if (clips->size() >= kClipsKept) clips->erase(clips->begin());
    clips->push_back(std::move(stored));
  }
  return stopped;
}

}  // namespace

json::Value level_json(float level_db) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, level_db);
  if (error != std::errc()) return json::Value(static_cast<double>(level_db));
  std::string shortest(text, static_cast<size_t>(end - text));
  // Written as a number with a fraction, as a float is ("-120.0", not "-120").
  if (shortest.find_first_of(".en") == std::string::npos) shortest += ".0";
  auto parsed = json::parse(shortest);
  return parsed ? std::move(*parsed) : json::Value(static_cast<double>(level_db));
}

void start_voice_watcher(std::shared_ptr<VoiceState> state, std::string id, uint64_t cycle_limit,
                         VoiceOutputs outputs) {
  auto thread = sync::spawn_named("quv-voice-watch", [state = std::move(state), id = std::move(id), cycle_limit,
                                                      outputs = std::move(outputs)]() mutable {
    watch(std::move(state), std::move(id), cycle_limit, std::move(outputs));
  });
  if (!thread) {
    kVoiceWatcherLog.warn("voice watcher didn't start: the recording stops only by hand");
    return;
  }
  thread->detach();
}

std::optional<VoiceRecording> voice_end_recording(VoiceState& state) {
  std::optional<VoiceRecording> recording;
  {
    auto active = state.active.lock();
    if (!active.poisoned()) recording = std::exchange(*active, std::nullopt);
  }
  stop_microphone(state);
  return recording;
}

VoiceStopped voice_finish(VoiceState& state, std::string_view reason) { return *finish(state, reason, std::nullopt); }

std::optional<VoiceStopped> voice_finish_recording(VoiceState& state, std::string_view reason, std::string_view id) {
  return finish(state, reason, id);
}

}  // namespace quv::app
