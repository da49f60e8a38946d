// Scriptable media devices: what opens, the capture sessions' processes and the camera's streaming processes.
#pragma once

#include <mutex>

#include "app/platform/media.hpp"

namespace quv::app::fake {

class FakeMediaDevices : public MediaDevices {
 public:
  MediaOpening opening;
  PlatformResult<std::vector<uint32_t>> capture_ids = std::vector<uint32_t>{};
  int opened = 0;
  int closed = 0;
  int capture_reads = 0;

  // As a camera activity report would, from any thread; a report naming nobody clears the list.
  void report_camera(std::vector<uint32_t> streaming) {
    std::lock_guard lock(mutex_);
    camera_ids_ = std::move(streaming);
  }

  MediaOpening open() override {
    ++opened;
    return opening;
  }
  PlatformResult<std::vector<uint32_t>> capture_process_ids() override {
    ++capture_reads;
    return capture_ids;
  }
  std::vector<uint32_t> camera_process_ids() override {
    std::lock_guard lock(mutex_);
    return camera_ids_;
  }
  void close() override { ++closed; }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> camera_ids_;
};

}  // namespace quv::app::fake
