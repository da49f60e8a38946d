// Voice notes end to end below the page: a fake microphone plays synthetic WAV files through the real back end,
// recorder, watcher and commands, and the test reads what the interface would get: answers, levels, the stop
// event and the clip's bytes.
#include "app/voice/voice_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <numbers>
#include <thread>

#include "app/platform/fake/fake_audio.hpp"
#include "quv-core/events/event.hpp"
#include "quv-core/text/text.hpp"

namespace quv::app {
namespace {

using fake::FakeAudioHost;
using fake::WavEncoding;
using fake::wav_file;
using namespace std::chrono_literals;

constexpr int64_t kStart = 1'772'352'309'042;  // 2026-03-01T08:05:09.042Z

// Seconds of a 440 Hz tone at `db` (mean square), or of nothing when db is none.
struct Piece {
  double seconds;
  std::optional<double> db;
};

std::vector<uint8_t> recording_wav(uint32_t rate, uint16_t channels, std::vector<Piece> pieces,
                                   WavEncoding encoding = WavEncoding::F32) {
  std::vector<float> samples;
  size_t n = 0;
  for (const Piece& piece : pieces) {
    const double amplitude = piece.db ? std::sqrt(2.0) * std::pow(10.0, *piece.db / 20.0) : 0.0;
    for (size_t i = 0; i < static_cast<size_t>(piece.seconds * rate); ++i, ++n) {
      const float value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440.0 * n / rate));
      for (uint16_t c = 0; c < channels; ++c) samples.push_back(value);
    }
  }
  return wav_file(encoding, rate, channels, samples);
}

// What the page and every window would hear.
class RecordedOutputs {
 public:
  VoiceOutputs outputs() {
    return VoiceOutputs{[this](float db) {
                          std::lock_guard lock(mutex_);
                          levels_.push_back(db);
                        },
                        [this](const VoiceStopped& stopped) {
                          std::lock_guard lock(mutex_);
                          stopped_.push_back(stopped);
                          changed_.notify_all();
                        }};
  }
  std::optional<VoiceStopped> wait_stopped(std::chrono::milliseconds timeout = 20s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !stopped_.empty(); })) return std::nullopt;
    return stopped_.front();
  }
  std::vector<VoiceStopped> stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  std::vector<float> levels() {
    std::lock_guard lock(mutex_);
    return levels_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> levels_;
  std::vector<VoiceStopped> stopped_;
};

class VoiceCommandsTest : public ::testing::Test {
 protected:
  // A device that starts after its stream opened and then plays ten times faster than real time, so that the
  // recording is in place before the first buffer.
  void use(std::vector<uint8_t> wav) {
    auto script = host->script();
    script->wav = std::move(wav);
    script->latency = 150ms;
    script->speed = 10.0;
  }
  std::shared_ptr<VoiceState> make_state() {
    auto made = std::make_shared<VoiceState>(busy, mic_backend_new(host), clock,
                                             std::make_shared<SeededRandom>(7));
    made->watch_period = 5ms;
    return made;
  }
  Expected<VoiceStarted, std::string_view> start() { return voice_start(state, recorded.outputs()); }

  std::shared_ptr<FakeAudioHost> host = std::make_shared<FakeAudioHost>();
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::shared_ptr<VoiceState> state = make_state();
  RecordedOutputs recorded;
};

TEST_F(VoiceCommandsTest, TheWatcherEndsARecordingAsTheSignalPathDecides) {
  struct Case {
    const char* what;
    std::vector<uint8_t> wav;
    const char* reason;
    std::optional<uint64_t> duration_ms;  // none: no clip
  };
  const std::vector<Case> cases = {
      // Speech for 1.5 s after half a second of quiet, then quiet: 2 s of it end the note, 4 s in.
      {"speech then quiet, 48 kHz stereo", recording_wav(48'000, 2, {{0.5, -60}, {1.5, -25}, {4.0, -60}}), "silence",
       4'000},
      {"speech then nothing, 44.1 kHz mono 16-bit",
       recording_wav(44'100, 1, {{1.0, -25}, {3.0, std::nullopt}}, WavEncoding::I16), "silence", 3'000},
      {"quiet, 8 kHz 8-bit", recording_wav(8'000, 1, {{6.0, -60}}, WavEncoding::U8), "no_speech", std::nullopt},
      {"a loud room for over a minute", recording_wav(16'000, 1, {{61.0, -20}}, WavEncoding::I16), "max_duration",
       60'000},
  };
  for (const Case& c : cases) {
    use(c.wav);
    state = make_state();
    RecordedOutputs outputs;
    auto started = voice_start(state, outputs.outputs());
    ASSERT_TRUE(started) << c.what << ": " << started.error();
    EXPECT_TRUE(busy->load()) << c.what;
    auto stopped = outputs.wait_stopped();
    ASSERT_TRUE(stopped) << c.what;
    EXPECT_EQ(stopped->reason, c.reason) << c.what;
    EXPECT_FALSE(busy->load()) << c.what;
    EXPECT_EQ(host->live_streams(), 0) << c.what << ": the microphone is still open";
    if (!c.duration_ms) {
      EXPECT_EQ(stopped->clip, std::nullopt) << c.what;
      continue;
    }
    ASSERT_TRUE(stopped->clip) << c.what;
    EXPECT_NEAR(static_cast<double>(stopped->clip->duration_ms), static_cast<double>(*c.duration_ms), 40.0) << c.what;
    const uint64_t samples = (stopped->clip->size - 44) / 2;
    EXPECT_EQ(stopped->clip->duration_ms, samples * 1000 / 16'000) << c.what;
    auto wav = voice_take(*state, stopped->clip->id);
    ASSERT_TRUE(wav) << c.what;
    EXPECT_EQ(wav->size(), stopped->clip->size) << c.what;
    EXPECT_EQ(voice_take(*state, stopped->clip->id).error(), kNoSuchClip) << c.what << ": taken twice";
  }
}

TEST_F(VoiceCommandsTest, StartAnswersTheClipIdAndStartTimeAndTheClipCarriesThem) {
  use(recording_wav(16'000, 1, {{1.0, -20}, {2.5, -60}}));
  auto started = start();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->recorded_at, "2026-03-01T08:05:09.042Z");
  EXPECT_TRUE(is_uuid_text(started->id));
  EXPECT_EQ(started->id[14], '7');
  EXPECT_EQ(started->id, ascii_lower(started->id));
  auto stopped = recorded.wait_stopped();
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(stopped->clip) << stopped->reason;
  EXPECT_EQ(stopped->clip->id, started->id);
  EXPECT_EQ(stopped->clip->recorded_at, started->recorded_at);
  EXPECT_EQ(stopped->clip->mime, "audio/wav");
  // The levels went out while recording: loud, then the quiet part.
  const std::vector<float> levels = recorded.levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_NEAR(*std::max_element(levels.begin(), levels.end()), -20.0f, 1.0f);
}

TEST_F(VoiceCommandsTest, StoppingByHandWithAndWithoutSpeech) {
  // Nothing heard yet: no clip, and the reason stays "user".
  use(recording_wav(16'000, 1, {{30.0, -60}}));
  host->script()->speed = 1.0;
  ASSERT_TRUE(start());
  std::this_thread::sleep_for(100ms);
  auto stopped = voice_stop(*state);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(*stopped, (VoiceStopped{"user", std::nullopt}));
  EXPECT_FALSE(busy->load());
  EXPECT_EQ(voice_stop(*state).error(), kNotRecording);

  // Stopped once the speech was heard (a level of it went out), however slowly the device came to it.
  use(recording_wav(16'000, 1, {{0.5, -20}, {30.0, -60}}));
  host->script()->speed = 2.0;
  ASSERT_TRUE(start());
  const auto heard = [&] {
    const std::vector<float> levels = recorded.levels();
    return std::any_of(levels.begin(), levels.end(), [](float db) { return db > -25.0f; });
  };
  for (const auto deadline = std::chrono::steady_clock::now() + 20s;
       !heard() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(heard());
  auto with_clip = voice_stop(*state);
  ASSERT_TRUE(with_clip && with_clip->clip);
  EXPECT_EQ(with_clip->reason, "user");
  EXPECT_GT(with_clip->clip->duration_ms, 0u);
  EXPECT_EQ(with_clip->clip->duration_ms, (with_clip->clip->size - 44) / 2 * 1000 / 16'000);
  // The watcher finds no recording on its next cycle and ends without an event of its own.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(recorded.stopped().empty());
}

TEST_F(VoiceCommandsTest, AFailingMicrophoneEndsTheRecording) {
  // Ten buffers of a second's audio, the failure with the last: an unplugged device hears nothing more, so the clip
  // holds the second however late the watcher's cycle comes on a loaded machine.
  use(recording_wav(16'000, 1, {{0.5, -20}, {0.5, -60}}));
  host->script()->speed = 2.0;
  host->script()->frames_per_buffer = 1'600;
  host->script()->stream_errors = {{10, AudioError{AudioErrorKind::DeviceNotAvailable, "unplugged"}}};
  ASSERT_TRUE(start());
  auto stopped = recorded.wait_stopped();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->reason, "microphone_failed");
  ASSERT_TRUE(stopped->clip);  // speech came before the failure
  EXPECT_NEAR(static_cast<double>(stopped->clip->duration_ms), 1'000.0, 150.0);

  // Before any speech: no clip, the reason kept.
  host->script()->stream_errors = {{1, AudioError{AudioErrorKind::Other, "broken"}}};
  use(recording_wav(16'000, 1, {{10.0, -60}}));
  RecordedOutputs again;
  ASSERT_TRUE(voice_start(state, again.outputs()));
  auto early = again.wait_stopped();
  ASSERT_TRUE(early);
  EXPECT_EQ(*early, (VoiceStopped{"microphone_failed", std::nullopt}));
}

TEST_F(VoiceCommandsTest, AMicrophoneThatDeliversNothingEndsAtTheCycleLimitAsNoSpeech) {
  use(wav_file(WavEncoding::F32, 48'000, 1, {}));
  state->watch_cycles = 20;
  ASSERT_TRUE(start());
  auto stopped = recorded.wait_stopped();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(*stopped, (VoiceStopped{"no_speech", std::nullopt}));
  EXPECT_TRUE(recorded.levels().empty()) << "cycles without audio send no level";
}

TEST_F(VoiceCommandsTest, OnlyTheFourNewestClipsWait) {
  use(recording_wav(16'000, 1, {{0.3, -20}, {2.5, -60}}));
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    RecordedOutputs outputs;
    auto started = voice_start(state, outputs.outputs());
    ASSERT_TRUE(started);
    ASSERT_TRUE(outputs.wait_stopped());
    ids.push_back(started->id);
    clock->advance_ms(10'000);
  }
  EXPECT_EQ(voice_take(*state, ids[0]).error(), kNoSuchClip);
  // Taking one leaves the others in order and takeable; a cancel leaves them too.
  EXPECT_TRUE(voice_take(*state, ids[2]));
  EXPECT_EQ(voice_cancel(*state), (VoiceStopped{"cancelled", std::nullopt}));
  // Ids match byte for byte.
  std::string upper = ids[1];
  for (char& c : upper) c = ascii_upper(c);
  EXPECT_EQ(voice_take(*state, upper).error(), kNoSuchClip);
  for (size_t i : {1u, 3u, 4u}) EXPECT_TRUE(voice_take(*state, ids[i])) << i;
}

TEST_F(VoiceCommandsTest, StartsThatMeetOtherCommands) {
  use(recording_wav(16'000, 1, {{30.0, -60}}));
  host->script()->speed = 1.0;
  host->script()->open_delay = 300ms;

  // Two starts at once: one opens the microphone, the other is refused at once.
  auto first = std::async(std::launch::async, [&] { return start(); });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(start().error(), kAlreadyRecording);
  ASSERT_TRUE(first.get());
  // A start while recording: refused, the recording goes on.
  host->script()->open_delay = 0ms;
  EXPECT_EQ(start().error(), kAlreadyRecording);
  EXPECT_TRUE(busy->load());
  EXPECT_EQ(voice_cancel(*state), (VoiceStopped{"cancelled", std::nullopt}));
  EXPECT_FALSE(busy->load());

  // A cancel while the microphone opens: the start gives up once the device is open, and closes it.
  host->script()->open_delay = 300ms;
  auto cancelled = std::async(std::launch::async, [&] { return start(); });
  std::this_thread::sleep_for(100ms);
  voice_cancel(*state);
  EXPECT_EQ(cancelled.get().error(), kNotRecording);
  EXPECT_FALSE(busy->load());
  EXPECT_EQ(host->live_streams(), 0);
  EXPECT_EQ(voice_stop(*state).error(), kNotRecording);

  // A stop while the microphone opens finds nothing to stop; the start goes on and registers its recording.
  auto stopped_early = std::async(std::launch::async, [&] { return start(); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(voice_stop(*state).error(), kNotRecording);
  ASSERT_TRUE(stopped_early.get());
  EXPECT_TRUE(busy->load());
  voice_cancel(*state);
}

TEST_F(VoiceCommandsTest, PermissionDuringARecordingDoesNotTouchTheDevice) {
  use(recording_wav(16'000, 1, {{30.0, -60}}));
  host->script()->speed = 1.0;
  EXPECT_EQ(voice_permission(*state), "granted");
  ASSERT_TRUE(start());
  host->script()->config_error = AudioError{AudioErrorKind::PermissionDenied, "revoked"};
  EXPECT_EQ(voice_permission(*state), "granted");
  voice_cancel(*state);
  EXPECT_EQ(voice_permission(*state), "denied");

  host->script()->config_error.reset();
  host->script()->present = false;
  EXPECT_EQ(voice_permission(*state), "unavailable");
  EXPECT_EQ(start().error(), kNoMicrophone);
  host->script()->present = true;
  host->script()->config_error = AudioError{AudioErrorKind::PermissionDenied, "revoked"};
  EXPECT_EQ(start().error(), kMicrophoneDenied);
  EXPECT_FALSE(state->starting.load());
  EXPECT_FALSE(busy->load());
}

TEST_F(VoiceCommandsTest, TheWatcherFinishesOnlyTheRecordingItWatched) {
  use(recording_wav(16'000, 1, {{1.0, -20}, {30.0, -60}}));
  host->script()->speed = 1.0;
  auto first = start();
  ASSERT_TRUE(first);
  ASSERT_TRUE(voice_stop(*state));
  clock->advance_ms(1);
  auto second = start();
  ASSERT_TRUE(second);
  // The first watcher's late finishing touches neither the newer recording nor its microphone.
  EXPECT_EQ(voice_finish_recording(*state, "silence", first->id), std::nullopt);
  EXPECT_TRUE(busy->load());
  EXPECT_EQ(host->live_streams(), 1);
  auto finished = voice_finish_recording(*state, "user", second->id);
  ASSERT_TRUE(finished);
  EXPECT_EQ(host->live_streams(), 0);
}

TEST(VoiceLevels, LevelsAreWrittenAsTheShortestTextOfTheirFloat) {
  EXPECT_EQ(level_json(-37.52f).dump(), "-37.52");
  EXPECT_EQ(level_json(-120.0f).dump(), "-120.0");
  EXPECT_EQ(level_json(-0.1f).dump(), "-0.1");
}

}  // namespace
}  // namespace quv::app
