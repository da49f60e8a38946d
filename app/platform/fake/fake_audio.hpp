// A scriptable audio library whose default microphone plays a WAV file in the file's own format (its rate, channel
// count and sample encoding are the device's), buffer by buffer on a stream thread of its own, and then falls
// silent (delivers nothing more). What fails, how slowly the device opens and the errors it reports while capturing
// are the test's to choose. `wav_file` writes such files.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/audio.hpp"

namespace quv::app::fake {

// How a WAV file stores its samples.
enum class WavEncoding : uint8_t { U8, I16, I24, I32, F32, F64 };

namespace detail {
inline void put_le(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline uint64_t get_le(const std::vector<uint8_t>& in, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= uint64_t{in[at + i]} << (8 * i);
  return value;
}
}  // namespace detail

// A WAV file of interleaved `samples` (full scale 1.0) in `encoding`.
inline std::vector<uint8_t> wav_file(WavEncoding encoding, uint32_t rate, uint16_t channels,
                                     const std::vector<float>& samples) {
  using detail::put_le;
  const bool floating = encoding == WavEncoding::F32 || encoding == WavEncoding::F64;
  const size_t width = encoding == WavEncoding::U8    ? 1
                       : encoding == WavEncoding::I16 ? 2
                       : encoding == WavEncoding::I24 ? 3
                       : encoding == WavEncoding::F64 ? 8
                                                      : 4;
  std::vector<uint8_t> data;
  for (float sample : samples) {
    const double v = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    switch (encoding) {
      case WavEncoding::U8:
        put_le(data, static_cast<uint64_t>(std::lround(std::min(v * 128.0 + 128.0, 255.0))), 1);
        break;
      case WavEncoding::I16:
        put_le(data, static_cast<uint64_t>(std::lround(std::min(v * 32768.0, 32767.0))), 2);
        break;
      case WavEncoding::I24:
        put_le(data, static_cast<uint64_t>(std::lround(std::min(v * 8388608.0, 8388607.0))), 3);
        break;
      case WavEncoding::I32:
        put_le(data, static_cast<uint64_t>(std::llround(std::min(v * 2147483648.0, 2147483647.0))), 4);
        break;
      case WavEncoding::F32: {
        const float f = sample;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put_le(data, bits, 4);
        break;
      }
      case WavEncoding::F64: {
        const double d = sample;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        put_le(data, bits, 8);
        break;
      }
    }
  }
  std::vector<uint8_t> file;
  auto tag = [&](const char* text) { file.insert(file.end(), text, text + 4); };
  tag("RIFF");
  put_le(file, 36 + data.size(), 4);
  tag("WAVE");
  tag("fmt ");
  put_le(file, 16, 4);
  put_le(file, floating ? 3 : 1, 2);
  put_le(file, channels, 2);
  put_le(file, rate, 4);
  put_le(file, uint64_t{rate} * channels * width, 4);
  put_le(file, channels * width, 2);
  put_le(file, width * 8, 2);
  tag("data");
  put_le(file, data.size(), 4);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// A WAV file read as a device would deliver it: its config and its samples in the device's own format (24-bit
// samples widened into 32-bit containers). Nothing for a file this fake cannot play.
struct WavPlayback {
  InputConfig config;
  std::vector<std::byte> samples;
};

inline std::optional<WavPlayback> read_wav(const std::vector<uint8_t>& file) {
  using detail::get_le;
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  std::optional<uint64_t> tag_code, bits;
  WavPlayback playback;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint64_t size = get_le(file, at + 4, 4);
    const size_t body = at + 8;
    if (body + size > file.size()) return std::nullopt;
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16) {
      tag_code = get_le(file, body, 2);
      playback.config.channels = static_cast<uint16_t>(get_le(file, body + 2, 2));
      playback.config.sample_rate = static_cast<uint32_t>(get_le(file, body + 4, 4));
      bits = get_le(file, body + 14, 2);
      if (*tag_code == 0xFFFE && size >= 26) tag_code = get_le(file, body + 24, 2);  // the sub-format's code
    } else if (std::memcmp(file.data() + at, "data", 4) == 0 && tag_code && bits) {
      const bool floating = *tag_code == 3;
      const uint64_t width = *bits / 8;
      SampleFormat format = SampleFormat::Other;
      std::string name;
      if (floating && *bits == 32) format = SampleFormat::F32, name = "f32";
      else if (floating && *bits == 64) format = SampleFormat::F64, name = "f64";
      else if (*tag_code == 1 && *bits == 8) format = SampleFormat::U8, name = "u8";
      else if (*tag_code == 1 && *bits == 16) format = SampleFormat::I16, name = "i16";
      else if (*tag_code == 1 && *bits == 24) format = SampleFormat::I24, name = "i24";
      else if (*tag_code == 1 && *bits == 32) format = SampleFormat::I32, name = "i32";
      else return std::nullopt;
      playback.config.format = format;
      playback.config.format_name = name;
      for (size_t i = body; i + width <= body + size; i += width) {
        if (format == SampleFormat::I24) {
          int32_t value = static_cast<int32_t>(get_le(file, i, 3) << 8) >> 8;  // sign-extended
          const auto* bytes = reinterpret_cast<const std::byte*>(&value);
          playback.samples.insert(playback.samples.end(), bytes, bytes + 4);
        } else {
          const auto* bytes = reinterpret_cast<const std::byte*>(file.data() + i);
          playback.samples.insert(playback.samples.end(), bytes, bytes + width);
        }
      }
      return playback;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

// What the fake microphone does; change it between calls (reads and writes go through FakeAudioHost::script()).
struct FakeMicrophoneScript {
  bool present = true;
  std::optional<AudioError> device_error;  // finding the default device fails
  std::optional<AudioError> config_error;  // reading its format fails
  std::optional<AudioError> build_error;
  std::optional<AudioError> play_error;
  std::chrono::milliseconds config_delay{0};  // reading the format takes this long
  std::chrono::milliseconds open_delay{0};    // building the stream takes this long
  std::optional<InputConfig> config_override;  // report this format instead of the file's
  std::vector<uint8_t> wav;                   // what the microphone hears
  size_t frames_per_buffer = 480;
  double speed = 0.0;  // 1.0 plays in real time, 10.0 ten times faster; 0 as fast as the sink takes it
  // The device's latency: the first buffer comes this long after the stream started.
  std::chrono::milliseconds latency{0};
  // Errors reported while capturing: after this many buffers, this error.
  std::vector<std::pair<size_t, AudioError>> stream_errors;
};

class FakeAudioHost : public AudioHost {
 public:
  FakeAudioHost() = default;
  explicit FakeAudioHost(std::vector<uint8_t> wav) { script_.wav = std::move(wav); }

  // The script under its lock: `host.script()->speed = 10;`.
  struct Locked {
    std::unique_lock<std::mutex> lock;
    FakeMicrophoneScript* script;
    FakeMicrophoneScript* operator->() const { return script; }
  };
  Locked script() { return Locked{std::unique_lock(mutex_), &script_}; }

  // Streams built and not yet dropped; buffers delivered to a data callback; streams built in all.
  int live_streams() const { return live_streams_; }
  size_t buffers_delivered() const { return buffers_; }
  int streams_built() const { return streams_built_; }
  // Waits until the running stream has delivered the whole file (or the time is up).
  bool wait_until_played(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return played_.wait_for(lock, timeout, [&] { return finished_ > 0; });
  }

  AudioResult<std::unique_ptr<AudioInputDevice>> default_input_device() override;

 private:
  friend class FakeInputDevice;
  friend class FakeInputStream;
  std::mutex mutex_;
  std::condition_variable played_;
  FakeMicrophoneScript script_;
  std::atomic<int> live_streams_{0};
  std::atomic<int> streams_built_{0};
  std::atomic<size_t> buffers_{0};
  int finished_ = 0;
};

class FakeInputStream : public AudioStream {
 public:
  FakeInputStream(FakeAudioHost& host, WavPlayback playback, size_t frames_per_buffer, double speed,
                  std::chrono::milliseconds latency, std::vector<std::pair<size_t, AudioError>> errors,
                  AudioDataCallback on_data, AudioErrorCallback on_error)
      : host_(host),
        playback_(std::move(playback)),
        frames_per_buffer_(std::max<size_t>(frames_per_buffer, 1)),
        speed_(speed),
        latency_(latency),
        errors_(std::move(errors)),
        on_data_(std::move(on_data)),
        on_error_(std::move(on_error)) {
    ++host_.live_streams_;
  }
  ~FakeInputStream() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    on_data_ = nullptr;
    on_error_ = nullptr;
    --host_.live_streams_;
  }

  AudioResult<void> play() override {
    {
      auto script = host_.script();
      if (script->play_error) return unexpected(*script->play_error);
    }
    thread_ = std::thread([this] { run(); });
    return {};
  }

 private:
  void run() {
    const size_t frame_bytes = sample_format_bytes(playback_.config.format) * std::max<uint16_t>(playback_.config.channels, 1);
    const size_t buffer_bytes = frame_bytes * frames_per_buffer_;
    const auto start = std::chrono::steady_clock::now() + latency_;
    if (latency_.count() > 0) {
      std::unique_lock lock(mutex_);
      if (wake_.wait_until(lock, start, [&] { return stopping_; })) return;
    }
    size_t delivered = 0;
    for (size_t at = 0; at < playback_.samples.size(); at += buffer_bytes) {
      if (speed_ > 0) {
        const double seconds = static_cast<double>(delivered * frames_per_buffer_) / playback_.config.sample_rate / speed_;
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(seconds)),
                         [&] { return stopping_; });
      }
      if (std::lock_guard lock(mutex_); stopping_) return;
      const size_t size = std::min(buffer_bytes, playback_.samples.size() - at);
      on_data_(std::span<const std::byte>(playback_.samples.data() + at, size));
      ++delivered;
      ++host_.buffers_;
      for (const auto& [after, error] : errors_) {
        if (after == delivered) on_error_(error);
      }
    }
    {
      std::lock_guard lock(host_.mutex_);
      ++host_.finished_;
    }
    host_.played_.notify_all();
  }

  FakeAudioHost& host_;
  WavPlayback playback_;
  size_t frames_per_buffer_;
  double speed_;
  std::chrono::milliseconds latency_;
  std::vector<std::pair<size_t, AudioError>> errors_;
  AudioDataCallback on_data_;
  AudioErrorCallback on_error_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

class FakeInputDevice : public AudioInputDevice {
 public:
  explicit FakeInputDevice(FakeAudioHost& host) : host_(host) {}

  AudioResult<InputConfig> default_input_config() override {
    std::chrono::milliseconds delay;
    {
      auto script = host_.script();
      delay = script->config_delay;
    }
    std::this_thread::sleep_for(delay);
    auto script = host_.script();
    if (script->config_error) return unexpected(*script->config_error);
    if (script->config_override) return *script->config_override;
    auto playback = read_wav(script->wav);
    if (!playback) return unexpected(AudioError{AudioErrorKind::Other, "the fake's WAV file is unreadable"});
    return playback->config;
  }

  AudioResult<std::unique_ptr<AudioStream>> build_input_stream(const InputConfig&, AudioDataCallback on_data,
                                                               AudioErrorCallback on_error) override {
    std::chrono::milliseconds delay;
    {
      auto script = host_.script();
      delay = script->open_delay;
    }
    std::this_thread::sleep_for(delay);
    auto script = host_.script();
    if (script->build_error) return unexpected(*script->build_error);
    auto playback = read_wav(script->wav).value_or(WavPlayback{});
    if (script->config_override) playback.config = *script->config_override;
    ++host_.streams_built_;
    return std::unique_ptr<AudioStream>(std::make_unique<FakeInputStream>(host_, std::move(playback),
                                                                          script->frames_per_buffer, script->speed,
                                                                          script->latency, script->stream_errors, std::move(on_data),
                                                                          std::move(on_error)));
  }

 private:
  FakeAudioHost& host_;
};

inline AudioResult<std::unique_ptr<AudioInputDevice>> FakeAudioHost::default_input_device() {
  std::lock_guard lock(mutex_);
  if (script_.device_error) return unexpected(*script_.device_error);
  if (!script_.present) return std::unique_ptr<AudioInputDevice>();
  return std::unique_ptr<AudioInputDevice>(std::make_unique<FakeInputDevice>(*this));
}

}  // namespace quv::app::fake
