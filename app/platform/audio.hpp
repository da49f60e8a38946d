// The audio capture library as the microphone back end uses it: the default input device, its own input format,
// and an input stream whose callbacks run on the library's stream thread. PulseAudio implements it on Linux
// (linux/pulse_audio.hpp); the fake plays WAV files (fake/fake_audio.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "quv-core/expected/expected.hpp"

namespace quv::app {

// How the device's samples are stored, in the machine's byte order. I24 is a signed 24-bit value in a 32-bit
// container (the value in the low three bytes, sign-extended). Other covers every format the back end refuses.
enum class SampleFormat : uint8_t { I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64, Other };

// Bytes per sample; 0 for Other.
size_t sample_format_bytes(SampleFormat format);

struct InputConfig {
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  SampleFormat format = SampleFormat::Other;
  std::string format_name;  // as the library calls the format ("s16le", "float32le", ...)
};

// The kinds of failure the back end tells apart; every other failure is Other.
enum class AudioErrorKind : uint8_t { PermissionDenied, DeviceNotAvailable, DeviceChanged, RealtimeDenied, Xrun, Other };

// "permission denied", "device not available", "device changed", "realtime denied", "overrun or underrun", "other".
std::string_view audio_error_kind_name(AudioErrorKind kind);

struct AudioError {
  AudioErrorKind kind = AudioErrorKind::Other;
  std::string text;  // the library's own description
};

template <class T>
using AudioResult = Expected<T, AudioError>;

// One device buffer: interleaved samples in the stream's format.
using AudioDataCallback = std::function<void(std::span<const std::byte> samples)>;
// A failure while the stream runs.
using AudioErrorCallback = std::function<void(const AudioError& error)>;

// A built input stream. Dropping it stops the capture and releases both callbacks before the destructor returns.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual AudioResult<void> play() = 0;
};

class AudioInputDevice {
 public:
  virtual ~AudioInputDevice() = default;
  virtual AudioResult<InputConfig> default_input_config() = 0;
  // A stream of the config's channel count and rate in its format, with the library's default buffer size.
  virtual AudioResult<std::unique_ptr<AudioStream>> build_input_stream(const InputConfig& config,
                                                                       AudioDataCallback on_data,
                                                                       AudioErrorCallback on_error) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // The default input device; nullptr when there is none. Blocking; any thread.
  virtual AudioResult<std::unique_ptr<AudioInputDevice>> default_input_device() = 0;
};

}  // namespace quv::app
