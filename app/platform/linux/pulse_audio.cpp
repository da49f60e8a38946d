#include "app/platform/linux/pulse_audio.hpp"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <mutex>
#include <optional>

namespace quv::app::linux_platform {

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(3);

AudioErrorKind error_kind(int error) {
  switch (error) {
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
      return AudioErrorKind::PermissionDenied;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_NOENTITY:
    case PA_ERR_KILLED:
    case PA_ERR_NODATA:
      return AudioErrorKind::DeviceNotAvailable;
    default:
      return AudioErrorKind::Other;
  }
}

AudioError error_of(int error) { return AudioError{error_kind(error), pa_strerror(error)}; }

pa_sample_format_t pa_format_of(SampleFormat format) {
  switch (format) {
    case SampleFormat::U8:
      return PA_SAMPLE_U8;
    case SampleFormat::I16:
      return PA_SAMPLE_S16NE;
    case SampleFormat::I24:
      return PA_SAMPLE_S24_32NE;
    case SampleFormat::I32:
      return PA_SAMPLE_S32NE;
    case SampleFormat::F32:
      return PA_SAMPLE_FLOAT32NE;
    default:
      return PA_SAMPLE_INVALID;
  }
}

// A threaded main loop with a connected context; every call on it is made under its lock.
class Connection {
 public:
  static AudioResult<std::unique_ptr<Connection>> open(const std::string& server) {
    auto connection = std::unique_ptr<Connection>(new Connection());
    connection->loop_ = pa_threaded_mainloop_new();
    if (connection->loop_ == nullptr) return unexpected(AudioError{AudioErrorKind::Other, "no main loop"});
    connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), "quv-desktop");
    if (connection->context_ == nullptr) return unexpected(AudioError{AudioErrorKind::Other, "no context"});
    pa_context_set_state_callback(
        connection->context_, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        connection->loop_);
    if (pa_context_connect(connection->context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
      return unexpected(error_of(pa_context_errno(connection->context_)));
    }
    if (pa_threaded_mainloop_start(connection->loop_) < 0) {
      return unexpected(AudioError{AudioErrorKind::Other, "the main loop didn't start"});
    }
    connection->started_ = true;
    Locked lock(*connection);
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (true) {
      const pa_context_state_t state = pa_context_get_state(connection->context_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return unexpected(error_of(pa_context_errno(connection->context_)));
      if (std::chrono::steady_clock::now() >= deadline) {
        return unexpected(AudioError{AudioErrorKind::DeviceNotAvailable, "the sound server didn't answer"});
      }
      connection->wait();
    }
    return connection;
  }

  ~Connection() {
    if (started_) pa_threaded_mainloop_stop(loop_);
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
  }

  class Locked {
   public:
    explicit Locked(Connection& connection) : loop_(connection.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // Waits for a signal of the loop; with the lock held.
  void wait() { pa_threaded_mainloop_wait(loop_); }
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }
  pa_context* context() const { return context_; }
  pa_threaded_mainloop* loop() const { return loop_; }

  // Runs `operation` (made under the lock) to its end.
  bool finish(pa_operation* operation) {
    if (operation == nullptr) return false;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) wait();
    pa_operation_unref(operation);
    return true;
  }

 private:
  Connection() = default;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool started_ = false;
};

class PulseStream final : public AudioStream {
 public:
  PulseStream(std::unique_ptr<Connection> connection, AudioDataCallback on_data, AudioErrorCallback on_error)
      : connection_(std::move(connection)), on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}

  AudioResult<void> open(const InputConfig& config, const std::string& source) {
    Connection::Locked lock(*connection_);
    pa_sample_spec spec{pa_format_of(config.format), config.sample_rate, static_cast<uint8_t>(config.channels)};
    stream_ = pa_stream_new(connection_->context(), "QUV voice note", &spec, nullptr);
    if (stream_ == nullptr) return unexpected(error_of(pa_context_errno(connection_->context())));
    pa_stream_set_state_callback(stream_, &PulseStream::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseStream::on_read, this);
    pa_stream_set_overflow_callback(stream_, &PulseStream::on_overflow, this);
    pa_stream_set_moved_callback(stream_, &PulseStream::on_moved, this);
    if (pa_stream_connect_record(stream_, source.c_str(), nullptr, PA_STREAM_START_CORKED) < 0) {
      return unexpected(error_of(pa_context_errno(connection_->context())));
    }
    while (true) {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return unexpected(error_of(pa_context_errno(connection_->context())));
      connection_->wait();
    }
    ready_ = true;
    return {};
  }

  AudioResult<void> play() override {
    Connection::Locked lock(*connection_);
    pa_operation* uncork = pa_stream_cork(stream_, 0, nullptr, nullptr);
    if (uncork == nullptr) return unexpected(error_of(pa_context_errno(connection_->context())));
    pa_operation_unref(uncork);
    return {};
  }

  ~PulseStream() override {
    if (stream_ != nullptr) {
      Connection::Locked lock(*connection_);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
      pa_stream_set_moved_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    connection_.reset();  // stops the loop thread: no callback runs after this
  }

 private:
  static void on_state(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    if (self->ready_ && pa_stream_get_state(stream) == PA_STREAM_FAILED && self->on_error_) {
      self->on_error_(error_of(pa_context_errno(self->connection_->context())));
    }
    self->connection_->signal();
  }
  static void on_read(pa_stream* stream, size_t, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    const void* bytes = nullptr;
    size_t size = 0;
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &bytes, &size) < 0) {
        if (self->on_error_) self->on_error_(error_of(pa_context_errno(self->connection_->context())));
        return;
      }
      if (size == 0) return;
      if (bytes != nullptr) self->on_data_(std::span(static_cast<const std::byte*>(bytes), size));
      pa_stream_drop(stream);  // a hole (no bytes) is dropped as well
    }
  }
  static void on_overflow(pa_stream*, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    if (self->on_error_) self->on_error_(AudioError{AudioErrorKind::Xrun, "overflow"});
  }
  static void on_moved(pa_stream*, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    if (self->on_error_) self->on_error_(AudioError{AudioErrorKind::DeviceChanged, "moved to another source"});
  }

  std::unique_ptr<Connection> connection_;
  AudioDataCallback on_data_;
  AudioErrorCallback on_error_;
  pa_stream* stream_ = nullptr;
  bool ready_ = false;
};

class PulseInputDevice final : public AudioInputDevice {
 public:
  PulseInputDevice(std::string server, std::string source) : server_(std::move(server)), source_(std::move(source)) {}

  AudioResult<InputConfig> default_input_config() override {
    auto connection = Connection::open(server_);
    if (!connection) return unexpected(std::move(connection.error()));
    struct Read {
      Connection* connection;
      std::optional<pa_sample_spec> spec;
    } read{connection->get(), std::nullopt};
    Connection::Locked lock(**connection);
    pa_operation* operation = pa_context_get_source_info_by_name(
        (*connection)->context(), source_.c_str(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
          auto* read = static_cast<Read*>(data);
          if (eol == 0 && info != nullptr) read->spec = info->sample_spec;
          read->connection->signal();
        },
        &read);
    if (!(*connection)->finish(operation) || !read.spec) {
      return unexpected(error_of(pa_context_errno((*connection)->context())));
    }
    InputConfig config;
    config.sample_rate = read.spec->rate;
    config.channels = read.spec->channels;
    config.format = pulse_sample_format(read.spec->format);
    config.format_name = pa_sample_format_to_string(read.spec->format);
    return config;
  }

  AudioResult<std::unique_ptr<AudioStream>> build_input_stream(const InputConfig& config, AudioDataCallback on_data,
                                                               AudioErrorCallback on_error) override {
    auto connection = Connection::open(server_);
    if (!connection) return unexpected(std::move(connection.error()));
    auto stream = std::make_unique<PulseStream>(std::move(*connection), std::move(on_data), std::move(on_error));
    if (auto opened = stream->open(config, source_); !opened) return unexpected(std::move(opened.error()));
    return std::unique_ptr<AudioStream>(std::move(stream));
  }

 private:
  std::string server_;
  std::string source_;
};

class PulseAudioHost final : public AudioHost {
 public:
  explicit PulseAudioHost(std::string server) : server_(std::move(server)) {}

  AudioResult<std::unique_ptr<AudioInputDevice>> default_input_device() override {
    auto connection = Connection::open(server_);
    if (!connection) return unexpected(std::move(connection.error()));
    struct Read {
      Connection* connection;
      std::optional<std::string> source;
    } read{connection->get(), std::nullopt};
    Connection::Locked lock(**connection);
    pa_operation* operation = pa_context_get_server_info(
        (*connection)->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
          auto* read = static_cast<Read*>(data);
          if (info != nullptr && info->default_source_name != nullptr) read->source = info->default_source_name;
          read->connection->signal();
        },
        &read);
    if (!(*connection)->finish(operation)) return unexpected(error_of(pa_context_errno((*connection)->context())));
    if (!read.source || read.source->empty()) return std::unique_ptr<AudioInputDevice>();
    return std::unique_ptr<AudioInputDevice>(std::make_unique<PulseInputDevice>(server_, *read.source));
  }

 private:
  std::string server_;
};

}  // namespace

SampleFormat pulse_sample_format(int pa_format) {
  switch (static_cast<pa_sample_format_t>(pa_format)) {
    case PA_SAMPLE_U8:
      return SampleFormat::U8;
    case PA_SAMPLE_S16NE:
      return SampleFormat::I16;
    case PA_SAMPLE_S24_32NE:
      return SampleFormat::I24;
    case PA_SAMPLE_S32NE:
      return SampleFormat::I32;
    case PA_SAMPLE_FLOAT32NE:
      return SampleFormat::F32;
    default:
      return SampleFormat::Other;
  }
}

std::shared_ptr<AudioHost> pulse_audio_host(std::string server) {
  return std::make_shared<PulseAudioHost>(std::move(server));
}

}  // namespace quv::app::linux_platform
