#include "app/voice/mic_backend.hpp"

#include <atomic>
#include <cstring>
#include <optional>
#include <variant>

#include "quv-core/log/log.hpp"
#include "quv-core/sync/channel.hpp"
#include "quv-core/sync/thread.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kMicBackendLog{kMicLogTarget};

// The text form of the system's access-denied error, which some hosts report with an unrelated kind.
constexpr std::string_view kAccessDeniedText = "(os error -2147024891)";

MicError classify(const AudioError& error, std::string_view step) {
  MicError mic = MicError::Failed;
  if (error.kind == AudioErrorKind::PermissionDenied || error.text.find(kAccessDeniedText) != std::string::npos) {
    mic = MicError::Denied;
  } else if (error.kind == AudioErrorKind::DeviceNotAvailable) {
    mic = MicError::NoMicrophone;
  }
  kMicBackendLog.warn("voice: {} failed ({}, {})", step, audio_error_kind_name(error.kind), mic_error_name(mic));
  return mic;
}

enum class ProbeAnswer : uint8_t { Usable, Denied, NoMicrophone, Failed };

ProbeAnswer check_microphone(AudioHost& host) {
  constexpr std::string_view kStep = "checking the microphone";
  auto device = host.default_input_device();
  if (!device) {
    switch (classify(device.error(), kStep)) {
      case MicError::Denied:
        return ProbeAnswer::Denied;
      case MicError::NoMicrophone:
        return ProbeAnswer::NoMicrophone;
      case MicError::Failed:
        return ProbeAnswer::Failed;
    }
  }
  if (!*device) return ProbeAnswer::NoMicrophone;
  auto config = (*device)->default_input_config();
  if (config) return ProbeAnswer::Usable;
  switch (classify(config.error(), kStep)) {
    case MicError::Denied:
      return ProbeAnswer::Denied;
    case MicError::NoMicrophone:
      return ProbeAnswer::NoMicrophone;
    case MicError::Failed:
      break;
  }
  return ProbeAnswer::Failed;
}

template <class T>
T read_sample(const std::byte* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Stream errors that leave the capture usable.
bool ignored_stream_error(AudioErrorKind kind) {
  return kind == AudioErrorKind::DeviceChanged || kind == AudioErrorKind::RealtimeDenied ||
         kind == AudioErrorKind::Xrun;
}

struct StopMessage {};
using Report = std::variant<MicFormat, MicError>;

struct CaptureInputs {
  std::shared_ptr<AudioHost> host;
  sync::Sender<Report> report;
  sync::Receiver<StopMessage> stop;
  AudioSink sink;
  std::shared_ptr<std::atomic<bool>> failed_flag;
};

void capture_thread_main(CaptureInputs inputs) {
  auto fail = [&](MicError error) { (void)inputs.report.send(error); };
  auto device = inputs.host->default_input_device();
  if (!device) return fail(classify(device.error(), "reading the microphone's format"));
  if (!*device) return fail(MicError::NoMicrophone);
  auto config = (*device)->default_input_config();
  if (!config) return fail(classify(config.error(), "reading the microphone's format"));
  const InputConfig format = *config;
  if (std::vector<float> probe; !convert_samples(format.format, {}, probe)) {
    kMicBackendLog.warn("voice: the microphone's sample format {} isn't supported", format.format_name);
    return fail(MicError::Failed);
  }

  // Both callbacks run on the library's stream thread; the sink and the conversion list live in the first. Nothing
  // reaches the sink before the caller has the format: a stream that opened after the caller gave up is closed
  // without a buffer heard.
  auto reported = std::make_shared<std::atomic<bool>>(false);
  auto on_data = [sink = std::move(inputs.sink), format = format.format, reported,
                  converted = std::vector<float>()](std::span<const std::byte> samples) mutable {
    if (!reported->load()) return;
    converted.clear();
    convert_samples(format, samples, converted);
    sink(converted);
  };
  auto on_error = [flag = inputs.failed_flag](const AudioError& error) {
    if (ignored_stream_error(error.kind)) return;
    if (!flag->exchange(true)) kMicBackendLog.warn("voice: the microphone stopped ({})", audio_error_kind_name(error.kind));
  };
  auto stream = (*device)->build_input_stream(format, std::move(on_data), std::move(on_error));
  if (!stream) return fail(classify(stream.error(), "opening the microphone"));
  if (auto played = (*stream)->play(); !played) return fail(classify(played.error(), "starting the microphone"));
  if (!inputs.report.send(MicFormat{format.sample_rate, format.channels})) return;  // the caller gave up
  reported->store(true);
  (void)inputs.stop.recv();  // a stop message, or every sender gone
  // Leaving drops the stream: the capture ends and the sink goes with the callbacks.
}

class DeviceMicBackend final : public MicBackend {
 public:
  DeviceMicBackend(std::shared_ptr<AudioHost> host, MicPatience patience)
      : host_(std::move(host)), patience_(patience) {}

  VoicePermission probe() override {
    auto [answer, receiver] = sync::make_channel<ProbeAnswer>();
    auto thread = sync::spawn_named("quv-voice-probe", [host = host_, answer = std::move(answer)] {
      (void)answer.send(check_microphone(*host));
    });
    if (!thread) return VoicePermission::Granted;
    thread->detach();  // a late check finishes on its own
    auto got = receiver.recv_timeout(patience_.probe);
    if (!got) return VoicePermission::Granted;
    switch (*got) {
      case ProbeAnswer::Denied:
        return VoicePermission::Denied;
      case ProbeAnswer::NoMicrophone:
        return VoicePermission::Unavailable;
      case ProbeAnswer::Usable:
      case ProbeAnswer::Failed:
        break;
    }
    return VoicePermission::Granted;
  }

  Expected<MicFormat, MicError> start(AudioSink sink) override {
    stop();
    failed_flag_->store(false);
    auto [report, reports] = sync::make_channel<Report>();
    auto [stop_sender, stop_receiver] = sync::make_channel<StopMessage>();
    auto thread = sync::spawn_named(
        "quv-voice-capture", [inputs = CaptureInputs{host_, std::move(report), std::move(stop_receiver),
                                                     std::move(sink), failed_flag_}]() mutable {
          capture_thread_main(std::move(inputs));
        });
    if (!thread) return unexpected(MicError::Failed);
    auto got = reports.recv_timeout(patience_.start);
    if (got && std::holds_alternative<MicFormat>(*got)) {
      capture_.emplace(MicCapture{std::move(stop_sender), std::move(*thread)});
      return std::get<MicFormat>(*got);
    }
    if (got) {
      thread->join();  // it ends right after reporting
      return unexpected(std::get<MicError>(*got));
    }
    kMicBackendLog.warn("voice: the microphone didn't open in time");
    thread->detach();
    return unexpected(MicError::Failed);  // the stop sender goes here: the thread ends when it looks for it
  }

  void stop() override {
    if (!capture_) return;
    MicCapture capture = std::move(*capture_);
    capture_.reset();
    (void)capture.stop.send(StopMessage{});
    capture.thread.join();
  }

  bool failed() override { return failed_flag_->load(); }

 private:
  struct MicCapture {
    sync::Sender<StopMessage> stop;
    sync::NamedThread thread;  // dropped unjoined with the back end: the thread then ends on its own
  };

  std::shared_ptr<AudioHost> host_;
  MicPatience patience_;
  std::optional<MicCapture> capture_;
  std::shared_ptr<std::atomic<bool>> failed_flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

std::string_view voice_permission_text(VoicePermission permission) {
  switch (permission) {
    case VoicePermission::Granted:
      return "granted";
    case VoicePermission::Prompt:
      return "prompt";
    case VoicePermission::Denied:
      return "denied";
    case VoicePermission::Unavailable:
      break;
  }
  return "unavailable";
}

std::string_view mic_error_name(MicError error) {
  switch (error) {
    case MicError::Denied:
      return "Denied";
    case MicError::NoMicrophone:
      return "NoMicrophone";
    case MicError::Failed:
      break;
  }
  return "Failed";
}

bool convert_samples(SampleFormat format, std::span<const std::byte> samples, std::vector<float>& out) {
  const size_t width = sample_format_bytes(format);
  auto each = [&](auto convert) {
    for (size_t at = 0; at + width <= samples.size(); at += width) out.push_back(convert(samples.data() + at));
    return true;
  };
  switch (format) {
    case SampleFormat::I16:
      return each([](const std::byte* at) { return static_cast<float>(read_sample<int16_t>(at)) / 32768.0f; });
    case SampleFormat::I24:
      return each([](const std::byte* at) {
        return static_cast<float>(static_cast<double>(read_sample<int32_t>(at)) / 8388608.0);
      });
    case SampleFormat::I32:
      return each([](const std::byte* at) {
        return static_cast<float>(static_cast<double>(read_sample<int32_t>(at)) / 2147483648.0);
      });
    case SampleFormat::U8:
      return each([](const std::byte* at) {
        return (static_cast<float>(read_sample<uint8_t>(at)) - 128.0f) / 128.0f;
      });
    case SampleFormat::U16:
      return each([](const std::byte* at) {
        return (static_cast<float>(read_sample<uint16_t>(at)) - 32768.0f) / 32768.0f;
      });
    case SampleFormat::F32:
      return each([](const std::byte* at) { return read_sample<float>(at); });
    case SampleFormat::F64:
      return each([](const std::byte* at) { return static_cast<float>(read_sample<double>(at)); });
    case SampleFormat::I8:
    case SampleFormat::I64:
    case SampleFormat::U24:
    case SampleFormat::U32:
    case SampleFormat::U64:
    case SampleFormat::Other:
      break;
  }
  return false;
}

std::unique_ptr<MicBackend> mic_backend_new(std::shared_ptr<AudioHost> host, MicPatience patience) {
  return std::make_unique<DeviceMicBackend>(std::move(host), patience);
}

}  // namespace quv::app
