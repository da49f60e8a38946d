// The signal path of a voice note: the device's interleaved float buffers mixed down to mono, low-pass filtered and
// resampled to 16 kHz, kept as signed 16-bit PCM, metered, and watched frame by frame for when to stop by itself
// (quiet after speech, no speech at all, or the one-minute limit). No input or output of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quv::voice {

inline constexpr uint32_t kClipRate = 16'000;
inline constexpr size_t kMaxClipSamples = 960'000;  // 60 s at 16 kHz
inline constexpr size_t kFrameSamples = 320;        // 20 ms at 16 kHz
inline constexpr size_t kFilterTaps = 63;
inline constexpr uint64_t kMaxFrames = 3'000;       // 60 s
inline constexpr uint64_t kQuietFramesAfterSpeech = 100;  // 2 s
inline constexpr uint64_t kFramesWithoutSpeech = 250;     // 5 s
inline constexpr float kSilentLevelDb = -120.0f;

// Whether the signal path has decided to end the recording, and why. The numbers are those the watcher reads.
enum class AutoStop : uint8_t { Silence = 0, MaxDuration = 1, NoSpeech = 2, Running = 255 };

// A 63-tap windowed-sinc low-pass at 7 kHz (for input rates above 16 kHz) followed by straight-line interpolation
// at 16 kHz. The filter's delay of 31 input samples is left in: nothing lines the clip up with other audio.
class VoiceResampler {
 public:
  // A rate of 0 is taken as 1 Hz.
  explicit VoiceResampler(uint32_t rate);

  // Takes the next mono input value and appends the 16 kHz values it completes (none, one or more).
  void push(float x, std::vector<float>& out);

  // Empty when the input rate is 16 kHz or lower.
  std::span<const float> taps() const { return taps_; }
  double step() const { return step_; }

 private:
  std::vector<float> taps_;
  // The last 63 inputs twice over, so that the newest 63 always lie side by side at [newest_ - 62, newest_].
  std::array<float, 2 * kFilterTaps> history_{};
  size_t newest_ = kFilterTaps - 1;
  double step_;
  uint64_t input_index_ = 0;
  double next_position_ = 0.0;
  float previous_ = 0.0f;
};

// The state of one recording; made once per recording and never reused.
struct VoiceRecorder {
  VoiceRecorder(uint32_t rate, uint16_t channels);

  // Processes one buffer of interleaved samples; a trailing part frame is dropped. Does nothing once `stop` has
  // left Running.
  void process(std::span<const float> samples);

  // The level of the values stored since the last call (and resets the sums); none when no value came.
  std::optional<float> take_meter_level();

  VoiceResampler resampler;
  uint64_t channels;  // at least 1
  std::vector<float> mono;       // scratch, one buffer's mono values
  std::vector<float> resampled;  // scratch, one buffer's 16 kHz values
  std::vector<int16_t> pcm;      // the clip, never more than kMaxClipSamples
  std::vector<float> frame;      // the analysis frame being filled
  std::optional<float> noise_floor;  // dB; absent before the first frame
  uint64_t frames = 0;
  uint64_t silence_frames = 0;   // quiet frames in a row since speech was last heard
  bool speech_heard = false;
  double meter_sum = 0.0;
  uint64_t meter_count = 0;
  AutoStop stop = AutoStop::Running;

 private:
  void analyse_frame();
};

// A stored 16-bit value for a 16 kHz value: clamped to [-1, 1], scaled by 32767, rounded half away from zero.
int16_t to_pcm(float value);

// The level in dB of a mean square: 10 log10, with silence (and anything quieter) read as -120 dB.
float level_db(double mean_square);

// The clip as a WAV file: 16 kHz, mono, signed 16-bit little-endian PCM behind a 44-byte header.
std::vector<uint8_t> wav_bytes(std::span<const int16_t> pcm);
inline constexpr uint64_t clip_duration_ms(size_t samples) { return uint64_t{samples} * 1000 / kClipRate; }
inline constexpr uint64_t wav_size(size_t samples) { return 44 + 2 * uint64_t{samples}; }

}  // namespace quv::voice
