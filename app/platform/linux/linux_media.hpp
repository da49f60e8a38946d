// Microphone and camera use on Linux: recording streams from the PulseAudio server (PipeWire answers the same
// protocol), camera use from the processes that hold a video device open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/media.hpp"

namespace quv::app::linux_platform {

// One recording stream as the sound server lists it.
struct RecordingStream {
  uint32_t process_id = 0;  // 0 when the stream names no process
  bool corked = false;      // paused: not recording now
  bool from_monitor = false;  // records what the speakers play, not a microphone
};

// The processes that record from a microphone now; may repeat.
std::vector<uint32_t> microphone_process_ids(const std::vector<RecordingStream>& streams);

// The processes under `proc` with a file descriptor open on a video capture device (/dev/video*).
std::vector<uint32_t> video_device_holders(const std::filesystem::path& proc);

// Whether `devices` (/dev) holds a video capture device node (video*).
bool has_video_devices(const std::filesystem::path& devices);

class LinuxMediaDevices : public MediaDevices {
 public:
  explicit LinuxMediaDevices(std::filesystem::path proc = "/proc", std::string pulse_server = {},
                             std::filesystem::path devices = "/dev")
      : proc_(std::move(proc)), pulse_server_(std::move(pulse_server)), devices_(std::move(devices)) {}

  MediaOpening open() override;
  PlatformResult<std::vector<uint32_t>> capture_process_ids() override;
  std::vector<uint32_t> camera_process_ids() override;
  void close() override {}

 private:
  std::filesystem::path proc_;
  std::string pulse_server_;  // empty: the default server
  std::filesystem::path devices_;
};

}  // namespace quv::app::linux_platform
