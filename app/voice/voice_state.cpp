#include "app/voice/voice_state.hpp"

namespace quv::app {

void voice_process_samples(const RecorderSlot& slot, std::span<const float> samples) {
  SharedRecorder recorder;
  {
    auto held = slot->lock();
    if (held.poisoned() || !*held) return;
    recorder = *held;
  }
  auto locked = recorder->lock();
  if (locked.poisoned()) return;
  locked->process(samples);
}

AudioSink voice_audio_sink(RecorderSlot slot) {
  return [slot = std::move(slot)](std::span<const float> samples) { voice_process_samples(slot, samples); };
}

json::Value voice_stopped_json(const VoiceStopped& stopped) {
  json::Value out = json::Value::object();
  out["reason"] = stopped.reason;
  if (!stopped.clip) {
    out["clip"] = nullptr;
    return out;
  }
  const VoiceClip& clip = *stopped.clip;
  out["clip"] = json::Value{{"id", clip.id},         {"recorded_at", clip.recorded_at}, {"duration_ms", clip.duration_ms},
                            {"mime", clip.mime},     {"size", clip.size}};
  return out;
}

}  // namespace quv::app
