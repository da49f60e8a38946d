#include "app/platform/linux/linux_media.hpp"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "app/platform/linux/proc_process.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr auto kServerPatience = std::chrono::seconds(2);

// One short conversation with the sound server: connect, list the sources and the recording streams, disconnect.
// Waits for the server at most a couple of seconds in all.
class PulseQuery {
 public:
  explicit PulseQuery(const std::string& server) {
    loop_ = pa_mainloop_new();
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "quv-desktop");
    deadline_ = std::chrono::steady_clock::now() + kServerPatience;
    if (context_ == nullptr ||
        pa_context_connect(context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return;
    }
    while (true) {
      pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) {
        ready_ = true;
        return;
      }
      if (!PA_CONTEXT_IS_GOOD(state) || !step()) return;
    }
  }
  ~PulseQuery() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_mainloop_free(loop_);
  }
  bool ready() const { return ready_; }

  std::optional<std::vector<RecordingStream>> recording_streams() {
    if (!ready_) return std::nullopt;
    struct Listing {
      std::set<uint32_t> monitor_sources;
      std::vector<std::pair<uint32_t, RecordingStream>> streams;  // source index, stream
      bool sources_done = false;
      bool streams_done = false;
    } listing;
    pa_operation* sources = pa_context_get_source_info_list(
        context_,
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
          auto* list = static_cast<Listing*>(data);
          if (eol != 0) {
            list->sources_done = true;
            return;
          }
          if (info->monitor_of_sink != PA_INVALID_INDEX) list->monitor_sources.insert(info->index);
        },
        &listing);
    pa_operation* outputs = pa_context_get_source_output_info_list(
        context_,
        [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
          auto* list = static_cast<Listing*>(data);
          if (eol != 0) {
            list->streams_done = true;
            return;
          }
          RecordingStream stream;
          stream.corked = info->corked != 0;
          if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
            stream.process_id = parse_process_id(pid).value_or(0);
          }
          list->streams.emplace_back(info->source, stream);
        },
        &listing);
    bool complete = sources != nullptr && outputs != nullptr;
    while (complete && !(listing.sources_done && listing.streams_done)) complete = step();
    if (sources != nullptr) pa_operation_unref(sources);
    if (outputs != nullptr) pa_operation_unref(outputs);
    if (!complete) return std::nullopt;
    std::vector<RecordingStream> streams;
    for (auto& [source, stream] : listing.streams) {
      stream.from_monitor = listing.monitor_sources.count(source) != 0;
      streams.push_back(stream);
    }
    return streams;
  }

 private:
  // Runs the loop once, waiting no later than the deadline; false when the time is up or the loop failed.
  bool step() {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0 && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool ready_ = false;
};

}  // namespace

std::vector<uint32_t> microphone_process_ids(const std::vector<RecordingStream>& streams) {
  std::vector<uint32_t> ids;
  for (const auto& stream : streams) {
    if (stream.process_id != 0 && !stream.corked && !stream.from_monitor) ids.push_back(stream.process_id);
  }
  return ids;
}

std::vector<uint32_t> video_device_holders(const std::filesystem::path& proc) {
  std::vector<uint32_t> holders;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator(proc, error)) {
    auto id = parse_process_id(process.path().filename().string());
    if (!id) continue;
    std::error_code fd_error;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      auto target = std::filesystem::read_symlink(fd.path(), link_error);
      if (link_error) continue;
      std::string text = target.string();
      if (text.starts_with("/dev/video")) {
        holders.push_back(*id);
        break;
      }
    }
  }
  return holders;
}

MediaOpening LinuxMediaDevices::open() {
  MediaOpening opening;
  opening.audio_endpoints = PulseQuery(pulse_server_).ready();
  return opening;
}

PlatformResult<std::vector<uint32_t>> LinuxMediaDevices::capture_process_ids() {
  auto streams = PulseQuery(pulse_server_).recording_streams();
  if (!streams) return unexpected(PlatformError::unavailable("audio capture endpoints"));
  return microphone_process_ids(*streams);
}

bool has_video_devices(const std::filesystem::path& devices) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
    if (entry.path().filename().string().starts_with("video")) return true;
  }
  return false;
}

// Finding the holders reads every file descriptor of every process, at each tick of the tracker: on a machine
// without a camera there is none to find, and the program's idle cost stays small.
std::vector<uint32_t> LinuxMediaDevices::camera_process_ids() {
  if (!has_video_devices(devices_)) return {};
  return video_device_holders(proc_);
}

}  // namespace quv::app::linux_platform
