// Which other applications use the microphone or the camera, read from the system's audio capture sessions and
// camera activity reports and attributed by the process tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/process.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

// What could be opened of the system's media facilities.
struct MediaOpening {
  bool com = true;              // false: neither microphone nor camera can be read
  bool audio_endpoints = true;  // false: the microphone reads as unused
  std::optional<std::string> camera_unavailable;  // the reason the camera reads as unused
};

class MediaDevices {
 public:
  virtual ~MediaDevices() = default;
  // Called once, on the tracker thread, before anything else.
  virtual MediaOpening open() = 0;
  // Process ids of the active capture sessions other than system sounds; may repeat. Unavailable "audio capture
  // endpoints" when the endpoints cannot be listed.
  virtual PlatformResult<std::vector<uint32_t>> capture_process_ids() = 0;
  // The processes the last camera activity report named as streaming.
  virtual std::vector<uint32_t> camera_process_ids() = 0;
  // Called once when the tracker thread ends.
  virtual void close() = 0;
};

inline constexpr std::string_view kMediaLogTarget = "quv_desktop_lib::platform::imp::media";

// The tracker's media source. Opening logs each part that is missing; the source then works with the rest.
class DeviceMediaSource : public MediaSource {
 public:
  DeviceMediaSource(MediaDevices& devices, ProcessInfo& processes);
  ~DeviceMediaSource() override;
  DeviceMediaSource(const DeviceMediaSource&) = delete;
  DeviceMediaSource& operator=(const DeviceMediaSource&) = delete;

  PlatformResult<MediaUse> media_in_use() override;

 private:
  MediaDevices& devices_;
  ProcessInfo& processes_;
  MediaOpening opening_;
  uint32_t own_process_id_;
};

}  // namespace quv::app
