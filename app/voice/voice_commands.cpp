#include "app/voice/voice_commands.hpp"

#include <algorithm>

#include "app/commands/events.hpp"

#include "quv-core/sync/runtime.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {

std::string_view mic_error_code(MicError error) {
  switch (error) {
    case MicError::Denied:
      return kMicrophoneDenied;
    case MicError::NoMicrophone:
      return kNoMicrophone;
    case MicError::Failed:
      break;
  }
  return kMicrophoneFailed;
}

// Clears `starting` on every way out of a start, however it ends.
class StartingGuard {
 public:
  explicit StartingGuard(std::atomic<bool>& starting) : starting_(starting) {}
  ~StartingGuard() { starting_.store(false); }
  StartingGuard(const StartingGuard&) = delete;
  StartingGuard& operator=(const StartingGuard&) = delete;

 private:
  std::atomic<bool>& starting_;
};

void stop_microphone_only(VoiceState& state) {
  auto mic = state.mic.lock();
  if (!mic.poisoned() && *mic) (*mic)->stop();
}

std::string new_clip_id(VoiceState& state, int64_t now_ms) {
  std::lock_guard lock(state.ids_mutex);
  return new_event_id(state.ids, now_ms, random_words(state.random));
}

Outcome failure(std::string_view code) { return Outcome::failure(std::string(code)); }

// Runs `job` on the blocking pool; a job that ends by an exception answers "microphone_failed".
template <class Job, class Answer>
boost::asio::awaitable<Outcome> on_blocking_pool(fw::Invoke call, Job job, Answer answer) {
  auto runtime = take_state<sync::Runtime>(call, "runtime");
  if (!runtime) co_return runtime.error();
  auto result = co_await (*runtime)->run_blocking(std::move(job));
  if (!result) co_return failure(kMicrophoneFailed);
  co_return answer(std::move(*result));
}

Outcome stopped_outcome(const Expected<VoiceStopped, std::string_view>& stopped) {
  if (!stopped) return failure(stopped.error());
  return Outcome(voice_stopped_json(*stopped));
}

}  // namespace

std::string_view voice_permission(VoiceState& state) {
  {
    auto active = state.active.lock();
    if (!active.poisoned() && active->has_value()) return voice_permission_text(VoicePermission::Granted);
  }
  auto mic = state.mic.lock();
  if (mic.poisoned() || !*mic) return voice_permission_text(VoicePermission::Unavailable);
  return voice_permission_text((*mic)->probe());
}

Expected<VoiceStarted, std::string_view> voice_start(const std::shared_ptr<VoiceState>& state, VoiceOutputs outputs) {
  if (state->starting.exchange(true)) return unexpected(kAlreadyRecording);
  StartingGuard starting(state->starting);
  {
    auto active = state->active.lock();
    if (active.poisoned()) return unexpected(kMicrophoneFailed);
    if (active->has_value()) return unexpected(kAlreadyRecording);
  }
  const uint64_t generation = state->generation.load();
  auto slot = std::make_shared<sync::Mutex<SharedRecorder>>();

  Expected<MicFormat, MicError> format = unexpected(MicError::Failed);
  {
    auto mic = state->mic.lock();
    if (mic.poisoned() || !*mic) return unexpected(kMicrophoneFailed);
    format = (*mic)->start(voice_audio_sink(slot));  // may take up to about 5 s
  }
  if (!format) return unexpected(mic_error_code(format.error()));

  const uint64_t started_ms = static_cast<uint64_t>(std::max<int64_t>(state->clock->now_ms(), 0));
  std::string id = new_clip_id(*state, static_cast<int64_t>(started_ms));
  auto recorder = std::make_shared<sync::Mutex<voice::VoiceRecorder>>(format->sample_rate, format->channels);
  // Buffers that arrived before this point found the slot empty and were dropped.
  if (auto held = slot->lock(); !held.poisoned()) *held = recorder;

  {
    auto active = state->active.lock();
    if (active.poisoned()) {
      active.unlock();
      stop_microphone_only(*state);
      return unexpected(kMicrophoneFailed);
    }
    if (state->generation.load() != generation) {
      active.unlock();
      stop_microphone_only(*state);
      return unexpected(kNotRecording);
    }
    state->busy->store(true);
    *active = VoiceRecording{id, recorder, started_ms};
  }
  start_voice_watcher(state, id, state->watch_cycles, std::move(outputs));
  return VoiceStarted{std::move(id), format_rfc3339_ms(static_cast<int64_t>(started_ms))};
}

Expected<VoiceStopped, std::string_view> voice_stop(VoiceState& state) {
  {
    auto active = state.active.lock();
    if (active.poisoned() || !active->has_value()) return unexpected(kNotRecording);
  }
  return voice_finish(state, "user");
}

VoiceStopped voice_cancel(VoiceState& state) {
  state.generation.fetch_add(1);
  (void)voice_end_recording(state);  // nothing of it is kept
  return VoiceStopped{"cancelled", std::nullopt};
}

Expected<std::vector<uint8_t>, std::string_view> voice_take(VoiceState& state, std::string_view id) {
  auto clips = state.clips.lock();
  if (clips.poisoned()) return unexpected(kNoSuchClip);
  auto found = std::find_if(clips->begin(), clips->end(), [&](const StoredClip& stored) { return stored.clip.id == id; });
  if (found == clips->end()) return unexpected(kNoSuchClip);
  std::vector<uint8_t> wav = std::move(found->wav);
  clips->erase(found);
  return wav;
}

boost::asio::awaitable<Outcome> voice_permission_command(fw::Invoke call) {
  auto state = take_state<VoiceState>(call, "voice");
  if (!state) co_return state.error();
  auto job = [state = *state] { return std::string(voice_permission(*state)); };
  co_return co_await on_blocking_pool(std::move(call), std::move(job),
                                      [](std::string text) { return Outcome(json::Value(std::move(text))); });
}

boost::asio::awaitable<Outcome> voice_start_command(fw::Invoke call) {
  auto state = take_state<VoiceState>(call, "voice");
  if (!state) co_return state.error();
  auto channel = call.channel("onLevel");
  if (!channel) co_return Outcome::failure(channel.error().message);
  std::weak_ptr<fw::detail::Core> core = call.app.core();
  VoiceOutputs outputs{[levels = *channel](float db) { (void)levels.send(level_json(db)); },
                       [core](const VoiceStopped& stopped) {
                         if (auto alive = core.lock()) {
                           fw::AppHandle(std::move(alive)).emit(kVoiceStoppedEvent, voice_stopped_json(stopped));
                         }
                       }};
  auto job = [state = *state, outputs = std::move(outputs)]() mutable {
    return voice_start(state, std::move(outputs));
  };
  co_return co_await on_blocking_pool(std::move(call), std::move(job),
                                      [](Expected<VoiceStarted, std::string_view> started) {
                                        if (!started) return failure(started.error());
                                        return Outcome(json::Value{{"id", started->id},
                                                                   {"recorded_at", started->recorded_at}});
                                      });
}

boost::asio::awaitable<Outcome> voice_stop_command(fw::Invoke call) {
  auto state = take_state<VoiceState>(call, "voice");
  if (!state) co_return state.error();
  auto job = [state = *state] { return voice_stop(*state); };
  co_return co_await on_blocking_pool(std::move(call), std::move(job), stopped_outcome);
}

boost::asio::awaitable<Outcome> voice_cancel_command(fw::Invoke call) {
  auto state = take_state<VoiceState>(call, "voice");
  if (!state) co_return state.error();
  auto job = [state = *state] { return Expected<VoiceStopped, std::string_view>(voice_cancel(*state)); };
  co_return co_await on_blocking_pool(std::move(call), std::move(job), stopped_outcome);
}

Outcome voice_take_command(const fw::Invoke& call) {
  auto state = take_state<VoiceState>(call, "voice");
  if (!state) return state.error();
  auto id = take_arg<std::string>(call, "id");
  if (!id) return id.error();
  auto wav = voice_take(**state, *id);
  if (!wav) return failure(wav.error());
  return Outcome::bytes(std::move(*wav));
}

}  // namespace quv::app
