// The microphone back end over the fake audio library: the checks and starts as the device answers them, its
// sample formats, the waits that give up, and the errors of a running capture.
#include "app/voice/mic_backend.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/platform/fake/fake_audio.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {
namespace {

using fake::FakeAudioHost;
using fake::WavEncoding;
using fake::wav_file;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr MicPatience kShortPatience{200ms, 300ms};

template <class T>
std::vector<std::byte> bytes_of(std::initializer_list<T> values) {
  std::vector<std::byte> out(values.size() * sizeof(T));
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

std::vector<float> converted(SampleFormat format, const std::vector<std::byte>& bytes) {
  std::vector<float> out;
  EXPECT_TRUE(convert_samples(format, bytes, out));
  return out;
}

TEST(MicBackend, SamplesOfEachAcceptedFormatBecomeFloats) {
  EXPECT_THAT(converted(SampleFormat::U8, bytes_of<uint8_t>({0, 128, 255})), ElementsAre(-1.0f, 0.0f, 0.9921875f));
  EXPECT_THAT(converted(SampleFormat::I16, bytes_of<int16_t>({-32768, 16384, 32767})),
              ElementsAre(-1.0f, 0.5f, 32767.0f / 32768.0f));
  EXPECT_THAT(converted(SampleFormat::U16, bytes_of<uint16_t>({0, 32768, 49152})), ElementsAre(-1.0f, 0.0f, 0.5f));
  EXPECT_THAT(converted(SampleFormat::I24, bytes_of<int32_t>({-8388608, 4194304})), ElementsAre(-1.0f, 0.5f));
  EXPECT_THAT(converted(SampleFormat::I32, bytes_of<int32_t>({INT32_MIN, 1 << 30})), ElementsAre(-1.0f, 0.5f));
  EXPECT_THAT(converted(SampleFormat::F32, bytes_of<float>({0.25f, -2.0f})), ElementsAre(0.25f, -2.0f));
  EXPECT_THAT(converted(SampleFormat::F64, bytes_of<double>({0.1, -0.5})), ElementsAre(0.1f, -0.5f));
  // A trailing part sample is left out.
  std::vector<std::byte> odd = bytes_of<int16_t>({16384});
  odd.push_back(std::byte{7});
  EXPECT_THAT(converted(SampleFormat::I16, odd), ElementsAre(0.5f));
  for (SampleFormat refused : {SampleFormat::I8, SampleFormat::I64, SampleFormat::U24, SampleFormat::U32,
                               SampleFormat::U64, SampleFormat::Other}) {
    std::vector<float> out;
    EXPECT_FALSE(convert_samples(refused, bytes_of<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8}), out));
    EXPECT_TRUE(out.empty());
  }
}

std::vector<uint8_t> quiet_wav(uint32_t rate = 48'000, uint16_t channels = 2, double seconds = 0.1) {
  return wav_file(WavEncoding::I16, rate, channels, std::vector<float>(static_cast<size_t>(rate * seconds) * channels));
}

TEST(MicBackend, ProbeAnswersWhatTheDeviceAllows) {
  struct Case {
    const char* what;
    std::function<void(fake::FakeMicrophoneScript&)> script;
    VoicePermission answer;
  };
  const std::vector<Case> cases = {
      {"a readable microphone", [](auto&) {}, VoicePermission::Granted},
      {"no default device", [](auto& s) { s.present = false; }, VoicePermission::Unavailable},
      {"device not available", [](auto& s) { s.config_error = AudioError{AudioErrorKind::DeviceNotAvailable, "gone"}; },
       VoicePermission::Unavailable},
      {"permission denied", [](auto& s) { s.config_error = AudioError{AudioErrorKind::PermissionDenied, "no"}; },
       VoicePermission::Denied},
      {"access denied in the text",
       [](auto& s) { s.config_error = AudioError{AudioErrorKind::Other, "backend (os error -2147024891)"}; },
       VoicePermission::Denied},
      {"any other failure", [](auto& s) { s.config_error = AudioError{AudioErrorKind::Other, "odd"}; },
       VoicePermission::Granted},
      {"no answer in time", [](auto& s) { s.config_delay = 1'000ms; }, VoicePermission::Granted},
  };
  for (const Case& c : cases) {
    auto host = std::make_shared<FakeAudioHost>(quiet_wav());
    c.script(*host->script().script);
    auto backend = mic_backend_new(host, kShortPatience);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(backend->probe(), c.answer) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms) << c.what << ": the caller waited for the device";
  }
}

// What reached the sink, from the stream thread.
struct SinkRecord {
  std::mutex mutex;
  std::vector<float> samples;
  std::atomic<int> calls{0};
  AudioSink sink() {
    return [this](std::span<const float> buffer) {
      std::lock_guard lock(mutex);
      samples.insert(samples.end(), buffer.begin(), buffer.end());
      ++calls;
    };
  }
};

TEST(MicBackend, StartReportsTheDevicesOwnFormatAndFeedsTheSink) {
  const std::vector<float> heard = {0.5f, -0.5f, 0.25f, 0.0f, -1.0f, 0.75f};
  auto host = std::make_shared<FakeAudioHost>(wav_file(WavEncoding::I16, 44'100, 3, heard));
  host->script()->frames_per_buffer = 1;
  host->script()->latency = 100ms;  // the first buffer after the caller has the format
  auto backend = mic_backend_new(host);
  SinkRecord record;
  auto format = backend->start(record.sink());
  ASSERT_TRUE(format);
  EXPECT_EQ(*format, (MicFormat{44'100, 3}));
  ASSERT_TRUE(host->wait_until_played());
  backend->stop();
  EXPECT_EQ(record.calls, 2);  // one device buffer of three channels at a time
  EXPECT_EQ(record.samples, heard);
  EXPECT_EQ(host->live_streams(), 0);
}

TEST(MicBackend, StartFailuresAreClassifiedAndLogged) {
  struct Case {
    const char* what;
    std::function<void(fake::FakeMicrophoneScript&)> script;
    MicError error;
    const char* line;
    MicPatience patience = {};  // the default, so that only the late device is late on a loaded machine
  };
  const std::vector<Case> cases = {
      {"no default device", [](auto& s) { s.present = false; }, MicError::NoMicrophone, nullptr},
      {"the format unreadable", [](auto& s) { s.config_error = AudioError{AudioErrorKind::PermissionDenied, "no"}; },
       MicError::Denied, "voice: reading the microphone's format failed (permission denied, Denied)"},
      {"a refused format",
       [](auto& s) { s.config_override = InputConfig{48'000, 2, SampleFormat::Other, "s24le"}; }, MicError::Failed,
       "voice: the microphone's sample format s24le isn't supported"},
      {"the stream not built", [](auto& s) { s.build_error = AudioError{AudioErrorKind::DeviceNotAvailable, "gone"}; },
       MicError::NoMicrophone, "voice: opening the microphone failed (device not available, NoMicrophone)"},
      {"the stream not started", [](auto& s) { s.play_error = AudioError{AudioErrorKind::Other, "busy"}; },
       MicError::Failed, "voice: starting the microphone failed (other, Failed)"},
      {"no report in time", [](auto& s) { s.open_delay = 800ms; }, MicError::Failed,
       "voice: the microphone didn't open in time", kShortPatience},
  };
  for (const Case& c : cases) {
    auto host = std::make_shared<FakeAudioHost>(quiet_wav());
    c.script(*host->script().script);
    auto backend = mic_backend_new(host, c.patience);
    log::Capture capture;
    SinkRecord record;
    auto format = backend->start(record.sink());
    ASSERT_FALSE(format) << c.what;
    EXPECT_EQ(format.error(), c.error) << c.what;
    if (c.line != nullptr) {
      EXPECT_TRUE(capture.contains(log::Level::Warn, kMicLogTarget, c.line)) << c.what;
    }
    EXPECT_FALSE(backend->failed()) << c.what;
  }
}

TEST(MicBackend, ADeviceThatOpensTooLateIsClosedAtOnceAndNeverFeedsTheSink) {
  auto host = std::make_shared<FakeAudioHost>(quiet_wav());
  host->script()->open_delay = 500ms;
  auto backend = mic_backend_new(host, kShortPatience);
  SinkRecord record;
  ASSERT_FALSE(backend->start(record.sink()));
  // The late stream is built, then dropped by its thread as soon as it finds nobody waiting.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (host->streams_built() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  while (host->live_streams() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(host->streams_built(), 1);
  EXPECT_EQ(host->live_streams(), 0);
  EXPECT_EQ(record.calls, 0);
}

TEST(MicBackend, AStartDuringACaptureEndsTheOldCaptureFirst) {
  auto host = std::make_shared<FakeAudioHost>(quiet_wav(16'000, 1, 30.0));
  host->script()->speed = 1.0;  // still playing when the second start comes
  auto backend = mic_backend_new(host);
  SinkRecord first, second;
  ASSERT_TRUE(backend->start(first.sink()));
  ASSERT_TRUE(backend->start(second.sink()));
  EXPECT_EQ(host->live_streams(), 1);
  const int first_calls = first.calls;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(first.calls, first_calls) << "the first sink still hears the device";
  backend->stop();
  EXPECT_EQ(host->live_streams(), 0);
  backend->stop();  // nothing held: returns at once
}

TEST(MicBackend, OnlySeriousStreamErrorsMarkTheCaptureFailedAndOnlyOnceInTheLog) {
  auto host = std::make_shared<FakeAudioHost>(quiet_wav(16'000, 1, 1.0));
  host->script()->frames_per_buffer = 1'000;
  host->script()->stream_errors = {{1, AudioError{AudioErrorKind::Xrun, "overrun"}},
                                   {2, AudioError{AudioErrorKind::DeviceChanged, "moved"}},
                                   {3, AudioError{AudioErrorKind::RealtimeDenied, "no rt"}}};
  auto backend = mic_backend_new(host);
  SinkRecord record;
  log::Capture capture;
  ASSERT_TRUE(backend->start(record.sink()));
  ASSERT_TRUE(host->wait_until_played());
  EXPECT_FALSE(backend->failed());
  backend->stop();

  host->script()->stream_errors = {{1, AudioError{AudioErrorKind::DeviceNotAvailable, "unplugged"}},
                                   {2, AudioError{AudioErrorKind::DeviceNotAvailable, "unplugged"}},
                                   {3, AudioError{AudioErrorKind::Other, "broken"}}};
  ASSERT_TRUE(backend->start(record.sink()));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!backend->failed() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(backend->failed());
  backend->stop();
  size_t warnings = 0;
  for (const log::Record& line : capture.records()) warnings += line.message.starts_with("voice: the microphone stopped");
  EXPECT_EQ(warnings, 1u);
  EXPECT_TRUE(capture.contains(log::Level::Warn, kMicLogTarget, "voice: the microphone stopped (device not available)"));

  // The next start clears the flag.
  host->script()->stream_errors.clear();
  ASSERT_TRUE(backend->start(record.sink()));
  EXPECT_FALSE(backend->failed());
  backend->stop();
}

}  // namespace
}  // namespace quv::app
