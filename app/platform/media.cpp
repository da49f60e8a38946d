#include "app/platform/media.hpp"

#include <algorithm>

#include "quv-core/log/log.hpp"
#include "quv-core/os/identify.hpp"
#include "quv-core/os/media.hpp"

namespace quv::app {

namespace {
constexpr log::Logger kMediaLog{kMediaLogTarget};
}  // namespace

DeviceMediaSource::DeviceMediaSource(MediaDevices& devices, ProcessInfo& processes)
    : devices_(devices), processes_(processes), opening_(devices.open()), own_process_id_(processes.own_process_id()) {
  if (!opening_.com) {
    kMediaLog.warn("COM unavailable: the microphone and camera read as unused");
    opening_.audio_endpoints = false;
    opening_.camera_unavailable.reset();
    return;
  }
  if (!opening_.audio_endpoints) kMediaLog.warn("audio endpoints unavailable: the microphone reads as unused");
  if (opening_.camera_unavailable) {
    kMediaLog.warn("camera activity unavailable ({}): the camera reads as unused", *opening_.camera_unavailable);
  }
}

DeviceMediaSource::~DeviceMediaSource() { devices_.close(); }

PlatformResult<MediaUse> DeviceMediaSource::media_in_use() {
  if (!opening_.com) return MediaUse{};
  MediaUseInput input;
  if (opening_.audio_endpoints) {
    auto ids = devices_.capture_process_ids();
    if (!ids) return unexpected(ids.error());
    input.mic_ids = std::move(*ids);
  }
  if (!opening_.camera_unavailable) input.camera_ids = devices_.camera_process_ids();
  input.own_process_id = own_process_id_;
  input.read_process_table = [this] { return process_table(processes_); };
  input.process_image_name = [this](uint32_t id) { return process_image_name(processes_, id); };
  MediaUse use = attribute_media_use(input);
  // By the names the window source gives the same programs, so that a call in a browser finds the site its window
  // shows; two processes of one program are that program once.
  std::vector<std::string> programs;
  for (std::string& app : use.apps) {
    std::string program = program_name(std::move(app));
    if (std::find(programs.begin(), programs.end(), program) == programs.end()) programs.push_back(std::move(program));
  }
  use.apps = std::move(programs);
  return use;
}

}  // namespace quv::app
