#include "quv-core/voice/recorder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quv::voice {

namespace {

constexpr double kCutoffHz = 7'000.0;
constexpr size_t kCentreTap = kFilterTaps / 2;

std::vector<float> low_pass_taps(double rate) {
  const double cutoff = kCutoffHz / rate;  // cycles per input sample
  const double pi = std::numbers::pi;
  std::array<double, kFilterTaps> raw{};
  double sum = 0.0;
  for (size_t n = 0; n < kFilterTaps; ++n) {
    const double m = static_cast<double>(n) - static_cast<double>(kCentreTap);
    const double ideal = n == kCentreTap ? 2.0 * cutoff : std::sin(2.0 * pi * cutoff * m) / (pi * m);
    const double phase = static_cast<double>(n) / static_cast<double>(kFilterTaps - 1);
    const double window = 0.42 - 0.5 * std::cos(2.0 * pi * phase) + 0.08 * std::cos(4.0 * pi * phase);
    raw[n] = ideal * window;
    sum += raw[n];
  }
  std::vector<float> taps(kFilterTaps);
  for (size_t n = 0; n < kFilterTaps; ++n) taps[n] = static_cast<float>(raw[n] / sum);
  return taps;
}

void append_le(std::vector<uint8_t>& out, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

VoiceResampler::VoiceResampler(uint32_t rate) {
  const double rate_hz = rate == 0 ? 1.0 : static_cast<double>(rate);
  if (rate_hz > kClipRate) taps_ = low_pass_taps(rate_hz);
  step_ = rate_hz / kClipRate;
}

void VoiceResampler::push(float x, std::vector<float>& out) {
  float y = x;
  if (!taps_.empty()) {
    newest_ = newest_ + 1 == history_.size() ? kFilterTaps : newest_ + 1;
    history_[newest_] = x;
    history_[newest_ - kFilterTaps] = x;  // the twin, so the window below never wraps
    // The oldest input meets the last tap and the newest the first, summed oldest first.
    const float* window = &history_[newest_ + 1 - kFilterTaps];
    float sum = -0.0f;
    for (size_t i = 0; i < kFilterTaps; ++i) sum += window[i] * taps_[kFilterTaps - 1 - i];
    y = sum;
  }
  const double t = static_cast<double>(input_index_);
  while (next_position_ <= t) {
    const float w = static_cast<float>(std::clamp(next_position_ - (t - 1.0), 0.0, 1.0));
    out.push_back(previous_ + w * (y - previous_));
    next_position_ += step_;
  }
  previous_ = y;
  ++input_index_;
}

VoiceRecorder::VoiceRecorder(uint32_t rate, uint16_t channel_count)
    : resampler(rate), channels(channel_count == 0 ? 1 : channel_count) {
  // Reserved in full now, so that the audio thread never allocates for them.
  pcm.reserve(kMaxClipSamples);
  frame.reserve(kFrameSamples);
}

void VoiceRecorder::process(std::span<const float> samples) {
  if (stop != AutoStop::Running) return;
  mono.clear();
  resampled.clear();
  const float divisor = static_cast<float>(channels);
  for (size_t start = 0; start + channels <= samples.size(); start += channels) {
    float sum = -0.0f;
    for (size_t c = 0; c < channels; ++c) sum += samples[start + c];
    mono.push_back(sum / divisor);
  }
  for (float x : mono) resampler.push(x, resampled);

  const size_t room = kMaxClipSamples - pcm.size();
  const size_t kept = std::min(room, resampled.size());
  for (size_t i = 0; i < kept; ++i) pcm.push_back(to_pcm(resampled[i]));
  for (size_t i = 0; i < kept; ++i) {
    const float v = resampled[i];
    meter_sum += static_cast<double>(v) * static_cast<double>(v);
    ++meter_count;
    frame.push_back(v);
    if (frame.size() == kFrameSamples) {
      analyse_frame();
      if (stop != AutoStop::Running) return;
    }
  }
  if (pcm.size() == kMaxClipSamples) stop = AutoStop::MaxDuration;
}

void VoiceRecorder::analyse_frame() {
  float sum = -0.0f;
  for (float v : frame) sum += v * v;
  const float mean = sum / static_cast<float>(kFrameSamples);
  const float level = level_db(mean);
  frame.clear();
  ++frames;

  const float floor = noise_floor.value_or(level);
  const float threshold = std::min(-30.0f, std::max(-50.0f, floor + 12.0f));
  noise_floor = level < floor ? level : floor + 0.05f;
  const bool at_limit = frames >= kMaxFrames;
  if (level >= threshold) {
    speech_heard = true;
    silence_frames = 0;
    if (at_limit) stop = AutoStop::MaxDuration;
  } else if (speech_heard) {
    ++silence_frames;
    if (at_limit) {
      stop = AutoStop::MaxDuration;
    } else if (silence_frames >= kQuietFramesAfterSpeech) {
      stop = AutoStop::Silence;
    }
  } else if (at_limit) {
    stop = AutoStop::MaxDuration;
  } else if (frames >= kFramesWithoutSpeech) {
    stop = AutoStop::NoSpeech;
  }
}

std::optional<float> VoiceRecorder::take_meter_level() {
  if (meter_count == 0) return std::nullopt;
  const float level = level_db(meter_sum / static_cast<double>(meter_count));
  meter_sum = 0.0;
  meter_count = 0;
  return level;
}

int16_t to_pcm(float value) {
  const float scaled = std::round(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

float level_db(double mean_square) {
  return static_cast<float>(std::max(10.0 * std::log10(std::max(mean_square, 1e-12)), -120.0));
}

std::vector<uint8_t> wav_bytes(std::span<const int16_t> pcm) {
  const uint32_t data_bytes = static_cast<uint32_t>(2 * pcm.size());
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes);
  // Byte by byte: GCC 12 at -O3 takes a ranged insert into the reserved vector for an overflow, a false alarm.
  auto text = [&](const char (&tag)[5]) {
    for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
  };
  text("RIFF");
  append_le(out, 36 + data_bytes, 4);
  text("WAVE");
  text("fmt ");
  append_le(out, 16, 4);        // format chunk size
  append_le(out, 1, 2);         // PCM
  append_le(out, 1, 2);         // mono
  append_le(out, kClipRate, 4);
  append_le(out, kClipRate * 2, 4);  // bytes per second
  append_le(out, 2, 2);         // block align
  append_le(out, 16, 2);        // bits per sample
  text("data");
  append_le(out, data_bytes, 4);
  for (int16_t sample : pcm) append_le(out, static_cast<uint16_t>(sample), 2);
  return out;
}

}  // namespace quv::voice
