// The voice signal path on synthetic audio: what reaches the 16 kHz store from several rates and channel counts,
// the levels, when the recorder stops by itself, and the WAV clip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "quv-core/encoding/base64.hpp"
#include "quv-core/voice/recorder.hpp"

namespace quv::voice {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A level in dB as the amplitude of a constant (DC) signal: its mean square is the amplitude squared.
float dc(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }
// The amplitude of a sine whose mean square gives `db`.
double sine_amplitude(double db) { return std::sqrt(2.0) * std::pow(10.0, db / 20.0); }

// Feeds `seconds` of a signal, one buffer of `per_buffer` device frames at a time, the same value in every channel.
// `signal` takes the time in seconds.
void feed(VoiceRecorder& recorder, uint32_t rate, uint16_t channels, double seconds,
          const std::function<float(double)>& signal, size_t per_buffer = 480) {
  static thread_local uint64_t clock = 0;  // continuous phase across calls
  const uint64_t total = static_cast<uint64_t>(seconds * rate);
  std::vector<float> buffer;
  for (uint64_t done = 0; done < total;) {
    buffer.clear();
    for (size_t i = 0; i < per_buffer && done < total; ++i, ++done, ++clock) {
      const float value = signal(static_cast<double>(clock) / rate);
      for (uint16_t c = 0; c < channels; ++c) buffer.push_back(value);
    }
    recorder.process(buffer);
  }
}

std::function<float(double)> constant(float value) {
  return [value](double) { return value; };
}
std::function<float(double)> tone(double db, double hz = 440.0) {
  const double amplitude = sine_amplitude(db);
  return [amplitude, hz](double t) { return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * t)); };
}

std::vector<float> resample_all(uint32_t rate, const std::vector<float>& input) {
  VoiceResampler resampler(rate);
  std::vector<float> out;
  for (float x : input) resampler.push(x, out);
  return out;
}

TEST(VoiceResampler, FilterIsAUnityGainLowPassForRatesAbove16kHz) {
  struct Case {
    uint32_t rate;
    float centre;
  };
  for (const Case& c : {Case{48'000, 0.29168f}, Case{44'100, 0.31745f}}) {
    VoiceResampler resampler(c.rate);
    const auto taps = resampler.taps();
    ASSERT_EQ(taps.size(), 63u);
    EXPECT_NEAR(taps[31], c.centre, 5e-6) << c.rate;
    EXPECT_NEAR(taps[0], 0.0f, 1e-6) << c.rate;
    EXPECT_NEAR(taps[62], 0.0f, 1e-6) << c.rate;
    double sum = 0;
    for (size_t i = 0; i < taps.size(); ++i) {
      sum += taps[i];
      EXPECT_EQ(taps[i], taps[62 - i]) << c.rate << " tap " << i;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << c.rate;
  }
  for (uint32_t rate : {16'000u, 8'000u, 0u}) EXPECT_TRUE(VoiceResampler(rate).taps().empty()) << rate;
}

TEST(VoiceResampler, At48kHzEveryThirdFilteredValueComesOutUnchanged) {
  // An impulse shows the filter itself: the newest input meets the first tap.
  std::vector<float> impulse(90, 0.0f);
  impulse[0] = 1.0f;
  const std::vector<float> out = resample_all(48'000, impulse);
  const VoiceResampler reference(48'000);
  const auto taps = reference.taps();
  ASSERT_EQ(out.size(), 30u);
  for (size_t k = 0; k < out.size(); ++k) EXPECT_FLOAT_EQ(out[k], 3 * k < 63 ? taps[3 * k] : 0.0f) << k;
}

TEST(VoiceResampler, At44100HzValuesLieOnTheLineBetweenFilteredNeighbours) {
  std::vector<float> impulse(70, 0.0f);
  impulse[0] = 1.0f;
  const std::vector<float> out = resample_all(44'100, impulse);
  const VoiceResampler reference(44'100);
  const auto taps = reference.taps();
  const double step = 44'100.0 / 16'000.0;
  ASSERT_EQ(out.size(), 26u);  // positions 0, 2.75625, ... up to 69
  for (size_t k = 0; k < out.size(); ++k) {
    const double p = k * step;
    const size_t below = static_cast<size_t>(std::floor(p));
    const double w = p - below;
    auto filtered = [&](size_t n) { return n < 63 ? static_cast<double>(taps[n]) : 0.0; };
    EXPECT_NEAR(out[k], filtered(below) + w * (filtered(below + 1) - filtered(below)), 1e-7) << k;
  }
}

TEST(VoiceResampler, AtOrBelow16kHzValuesAreOnlyInterpolated) {
  const std::vector<float> input = {0.5f, -0.25f, 1.0f};
  EXPECT_THAT(resample_all(16'000, input), ElementsAreArray(input));
  // Two values per input after the first: the input and the midpoint to the next.
  EXPECT_THAT(resample_all(8'000, input), ElementsAre(0.5f, 0.125f, -0.25f, 0.375f, 1.0f));
  // A reported rate of 0 counts as 1 Hz: the second input fills the 16,000 positions up to it.
  EXPECT_EQ(resample_all(0, {0.0f, 1.0f}).size(), 16'001u);
}

TEST(VoiceRecorder, OneSecondAtEachRateAndChannelCountFillsOneSecondAt16kHz) {
  struct Case {
    uint32_t rate;
    uint16_t channels;
    size_t stored;
  };
  // One second holds positions 0 .. rate-1 of the input: 16,000 values, less one where the last position falls
  // beyond the last input.
  for (const Case& c : {Case{48'000, 2, 16'000}, Case{44'100, 1, 16'000}, Case{22'050, 6, 16'000},
                        Case{16'000, 1, 16'000}, Case{8'000, 1, 15'999}, Case{96'000, 4, 16'000}}) {
    VoiceRecorder recorder(c.rate, c.channels);
    feed(recorder, c.rate, c.channels, 1.0, tone(-20), 441);
    EXPECT_EQ(recorder.pcm.size(), c.stored) << c.rate << "x" << c.channels;
    EXPECT_EQ(recorder.meter_count, c.stored) << c.rate << "x" << c.channels;
    // The tone is well below the cut-off, so its level survives the filter and the resampling.
    EXPECT_NEAR(*recorder.take_meter_level(), -20.0f, 0.1f) << c.rate << "x" << c.channels;
  }
}

TEST(VoiceRecorder, ChannelsAreAveragedAndAPartFrameIsDropped) {
  VoiceRecorder stereo(16'000, 2);
  stereo.process(std::vector<float>{1.0f, 0.0f, -0.5f, -0.25f, 0.75f});  // the last sample lacks its partner
  EXPECT_THAT(stereo.pcm, ElementsAre(16384, -12288));
  VoiceRecorder halves(48'000, 2);
  halves.process(std::vector<float>(960, 0.0f));
  EXPECT_EQ(halves.mono.size(), 480u);
  EXPECT_EQ(halves.pcm.size(), 160u);
  // A channel count of 0 is taken as 1.
  VoiceRecorder none(16'000, 0);
  EXPECT_EQ(none.channels, 1u);
  none.process(std::vector<float>{0.25f});
  EXPECT_THAT(none.pcm, ElementsAre(8192));
}

TEST(VoiceRecorder, StoredValuesAreClampedScaledAndRoundedHalfAwayFromZero) {
  struct Case {
    float in;
    int16_t stored;
  };
  for (const Case& c : {Case{1.5f, 32767}, Case{1.0f, 32767}, Case{-1.0f, -32767}, Case{-7.0f, -32767},
                        Case{0.5f, 16384}, Case{-0.5f, -16384}, Case{0.0f, 0}, Case{-0.0f, 0},
                        Case{0.4f / 32767.0f, 0}, Case{0.25f, 8192}}) {
    EXPECT_EQ(to_pcm(c.in), c.stored) << c.in;
  }
  VoiceRecorder recorder(16'000, 1);
  recorder.process(std::vector<float>{1.5f, -1.0f, 0.5f});
  EXPECT_THAT(recorder.pcm, ElementsAre(32767, -32767, 16384));
}

TEST(VoiceRecorder, LevelsReadSilenceAsMinus120) {
  EXPECT_EQ(level_db(0.0), -120.0f);
  EXPECT_EQ(level_db(1e-15), -120.0f);
  EXPECT_EQ(level_db(1.0), 0.0f);
  EXPECT_FLOAT_EQ(level_db(1e-6), -60.0f);
  VoiceRecorder recorder(16'000, 1);
  EXPECT_EQ(recorder.take_meter_level(), std::nullopt);
  recorder.process(std::vector<float>(100, 0.0f));
  EXPECT_EQ(recorder.take_meter_level(), -120.0f);
  // Read and reset: a second read without new audio has nothing.
  EXPECT_EQ(recorder.take_meter_level(), std::nullopt);
}

struct StopCase {
  const char* what;
  uint32_t rate;
  uint16_t channels;
  // Pieces of signal in order: seconds and the signal.
  std::vector<std::pair<double, std::function<float(double)>>> signal;
  AutoStop stop;
  bool speech;
  // When the recorder stopped, in 16 kHz frames from the start, within `slack` frames (the filter smears edges).
  uint64_t frames;
  uint64_t slack;
};

TEST(VoiceRecorder, StopsByItselfForSilenceNoSpeechAndTheLimit) {
  const auto hum = constant(dc(-60));
  const std::vector<StopCase> cases = {
      {"nothing at all", 44'100, 1, {{7.0, constant(0.0f)}}, AutoStop::NoSpeech, false, 250, 0},
      {"a hum without speech", 48'000, 2, {{7.0, hum}}, AutoStop::NoSpeech, false, 250, 0},
      // Speech for a second over a hum, then the hum alone: 2 s of it end the recording.
      {"speech then quiet", 48'000, 2, {{1.0, hum}, {1.0, tone(-40)}, {3.0, hum}}, AutoStop::Silence, true, 200, 2},
      {"speech then quiet", 16'000, 1, {{1.0, hum}, {1.0, constant(dc(-40))}, {3.0, hum}}, AutoStop::Silence, true,
       200, 0},
      {"speech then quiet", 8'000, 1, {{0.5, hum}, {1.5, tone(-35, 300)}, {3.0, hum}}, AutoStop::Silence, true, 200, 2},
      // Speech comes after 4 s: in time, so the 5 s without speech do not end it.
      {"late speech", 22'050, 6, {{4.0, hum}, {0.5, tone(-30)}, {3.0, hum}}, AutoStop::Silence, true, 325, 2},
      // A frame at -30 dB or louder counts whatever the floor, so a loud room runs to the limit.
      {"a loud room", 16'000, 1, {{61.0, constant(dc(-20))}}, AutoStop::MaxDuration, true, 3'000, 0},
  };
  for (const StopCase& c : cases) {
    VoiceRecorder recorder(c.rate, c.channels);
    for (const auto& [seconds, signal] : c.signal) feed(recorder, c.rate, c.channels, seconds, signal);
    const std::string name = std::string(c.what) + " at " + std::to_string(c.rate) + "x" + std::to_string(c.channels);
    EXPECT_EQ(recorder.stop, c.stop) << name;
    EXPECT_EQ(recorder.speech_heard, c.speech) << name;
    EXPECT_NEAR(static_cast<double>(recorder.frames), static_cast<double>(c.frames), static_cast<double>(c.slack))
        << name;
  }
}

// Whole frames of a constant level at 16 kHz, so that each frame's level is exact.
void frames_at(VoiceRecorder& recorder, float db, size_t count) {
  recorder.process(std::vector<float>(count * kFrameSamples, dc(db)));
}

TEST(VoiceRecorder, TheThresholdFollowsTheNoiseFloorBetweenItsBounds) {
  struct Case {
    float background;
    float probe;
    bool speech;
  };
  // Over a -60 dB background the threshold is about -48 dB; it never drops below -50 or rises above -30 dB.
  for (const Case& c : {Case{-60, -47, true}, Case{-60, -49, false}, Case{-90, -51, false}, Case{-90, -49, true},
                        Case{-25, -31, false}, Case{-25, -29, true}}) {
    VoiceRecorder recorder(16'000, 1);
    frames_at(recorder, -10, 1);  // speech, so that every later frame either counts as quiet or restarts the count
    frames_at(recorder, c.background, 10);
    const uint64_t quiet_before = recorder.silence_frames;
    frames_at(recorder, c.probe, 1);
    EXPECT_EQ(recorder.silence_frames == 0, c.speech) << c.background << " then " << c.probe;
    if (!c.speech) {
      EXPECT_EQ(recorder.silence_frames, quiet_before + 1);
    }
  }
}

TEST(VoiceRecorder, QuietCountRestartsAtEachSpeechFrame) {
  VoiceRecorder recorder(16'000, 1);
  frames_at(recorder, -60, 10);
  frames_at(recorder, -40, 1);
  frames_at(recorder, -60, 99);
  frames_at(recorder, -40, 1);  // one loud frame on the 99th quiet one
  frames_at(recorder, -60, 99);
  EXPECT_EQ(recorder.stop, AutoStop::Running);
  EXPECT_EQ(recorder.silence_frames, 99u);
  frames_at(recorder, -60, 1);
  EXPECT_EQ(recorder.stop, AutoStop::Silence);
}

TEST(VoiceRecorder, TheLimitWinsOverSilenceOnTheSameFrame) {
  VoiceRecorder recorder(16'000, 1);
  frames_at(recorder, -20, 2'900);
  frames_at(recorder, -60, 100);  // the 100th quiet frame is the 3,000th frame
  EXPECT_EQ(recorder.stop, AutoStop::MaxDuration);
  EXPECT_EQ(recorder.pcm.size(), kMaxClipSamples);
}

TEST(VoiceRecorder, AStopInsideABufferKeepsTheRestUnanalysedAndLaterBuffersChangeNothing) {
  VoiceRecorder recorder(16'000, 1);
  recorder.process(std::vector<float>(100'000, 0.0f));  // the 250th frame ends at 80,000
  EXPECT_EQ(recorder.stop, AutoStop::NoSpeech);
  EXPECT_EQ(recorder.pcm.size(), 100'000u);
  EXPECT_EQ(recorder.meter_count, 80'000u);
  EXPECT_TRUE(recorder.frame.empty());

  recorder.process(std::vector<float>(5'000, 0.5f));
  EXPECT_EQ(recorder.pcm.size(), 100'000u);
  EXPECT_EQ(recorder.meter_count, 80'000u);
  EXPECT_EQ(recorder.frames, 250u);
}

TEST(VoiceRecorder, AFullStoreTakesOnlyWhatFitsAndEndsAtTheLimit) {
  VoiceRecorder recorder(16'000, 1);
  recorder.process(std::vector<float>(1'000'000, dc(-20)));
  EXPECT_EQ(recorder.stop, AutoStop::MaxDuration);
  EXPECT_EQ(recorder.pcm.size(), kMaxClipSamples);
  EXPECT_EQ(recorder.meter_count, kMaxClipSamples);
  EXPECT_EQ(recorder.frames, kMaxFrames);

}

TEST(VoiceClip, WavHeaderAndLength) {
  // No samples: the header alone, as the interface's fixture holds it.
  const std::vector<uint8_t> empty = wav_bytes({});
  EXPECT_EQ(base64_encode(std::string(empty.begin(), empty.end())),
            "UklGRiQAAABXQVZFZm10IBAAAAABAAEAgD4AAAB9AAACABAAZGF0YQAAAAA=");
  const std::vector<int16_t> pcm = {1, -2, 32767, -32768};
  const std::vector<uint8_t> wav = wav_bytes(pcm);
  ASSERT_EQ(wav.size(), 52u);
  EXPECT_THAT(std::vector<uint8_t>(wav.begin() + 4, wav.begin() + 8), ElementsAre(44, 0, 0, 0));    // 36 + 8
  EXPECT_THAT(std::vector<uint8_t>(wav.begin() + 40, wav.begin() + 44), ElementsAre(8, 0, 0, 0));   // data bytes
  EXPECT_THAT(std::vector<uint8_t>(wav.begin() + 44, wav.end()), ElementsAre(1, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0, 0x80));

  struct Case {
    size_t samples;
    uint64_t duration_ms;
    uint64_t size;
  };
  for (const Case& c : {Case{16'000, 1'000, 32'044}, Case{16'001, 1'000, 32'046}, Case{15'999, 999, 32'042},
                        Case{960'000, 60'000, 1'920'044}, Case{0, 0, 44}}) {
    EXPECT_EQ(clip_duration_ms(c.samples), c.duration_ms) << c.samples;
    EXPECT_EQ(wav_size(c.samples), c.size) << c.samples;
  }
  const std::vector<uint8_t> minute = wav_bytes(std::vector<int16_t>(960'000, 0));
  EXPECT_EQ(minute.size(), 1'920'044u);
  EXPECT_THAT(std::vector<uint8_t>(minute.begin() + 4, minute.begin() + 8), ElementsAre(0x24, 0x4C, 0x1D, 0x00));
}

}  // namespace
}  // namespace quv::voice
