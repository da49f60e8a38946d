// The microphone back end: the only code that touches the audio device. Every blocking device call runs on one of
// two threads of its own ("quv-voice-probe", "quv-voice-capture"), so a check keeps its caller at most about 3 s and
// a start about 5 s. The voice commands hold it in `VoiceState` and call it under that state's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "app/platform/audio.hpp"
#include "quv-core/expected/expected.hpp"

namespace quv::app {

inline constexpr std::string_view kMicLogTarget = "quv_desktop_lib::mic";

// Whether the microphone may be used, as the interface hears it. This back end never answers Prompt.
enum class VoicePermission : uint8_t { Granted = 0, Prompt = 1, Denied = 2, Unavailable = 3 };
// "granted", "prompt", "denied", "unavailable".
std::string_view voice_permission_text(VoicePermission permission);

// Why the microphone cannot be used.
enum class MicError : uint8_t { Denied = 0, NoMicrophone = 1, Failed = 2 };
// "Denied", "NoMicrophone", "Failed": the names the logs print.
std::string_view mic_error_name(MicError error);

// The device's own default input format; nothing is requested or converted.
struct MicFormat {
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  bool operator==(const MicFormat&) const = default;
};

// Receives every device buffer as interleaved float samples, on the audio library's stream thread.
using AudioSink = std::function<void(std::span<const float> samples)>;

class MicBackend {
 public:
  virtual ~MicBackend() = default;
  virtual VoicePermission probe() = 0;
  // Ends any running capture first; owns the sink until the capture ends.
  virtual Expected<MicFormat, MicError> start(AudioSink sink) = 0;
  // Waits for the capture thread to end; returns at once when nothing is captured.
  virtual void stop() = 0;
  // True once the running stream has reported a serious error; cleared by the next start.
  virtual bool failed() = 0;
};

// How long a caller waits for the device.
struct MicPatience {
  std::chrono::milliseconds probe{3'000};
  std::chrono::milliseconds start{5'000};
};

// The back end over the platform's audio library, idle and with the failure flag clear.
std::unique_ptr<MicBackend> mic_backend_new(std::shared_ptr<AudioHost> host, MicPatience patience = {});

// One device buffer in `format` appended to `out` as floats, interleaving kept (a trailing part sample is left
// out). False for a format the back end does not take.
bool convert_samples(SampleFormat format, std::span<const std::byte> samples, std::vector<float>& out);

}  // namespace quv::app
