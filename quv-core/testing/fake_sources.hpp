// Tracker sources that answer whatever a test sets, failures included, and count how often they were asked.
#pragma once

#include <mutex>

#include "quv-core/os/sources.hpp"

namespace quv::fake {

class FakeWindowSource : public WindowSource {
 public:
  PlatformResult<std::optional<WindowSample>> result = std::optional<WindowSample>();
  int calls = 0;
  PlatformResult<std::optional<WindowSample>> foreground_sample() override {
    ++calls;
    return result;
  }
};

class FakeSessionSource : public SessionSource {
 public:
  PlatformResult<uint64_t> idle = uint64_t{0};
  PlatformResult<SessionState> state = SessionState::Active;
  std::optional<SleepInterval> sleep;  // handed out once
  int idle_calls = 0;
  int state_calls = 0;
  PlatformResult<uint64_t> idle_ms() override {
    ++idle_calls;
    return idle;
  }
  PlatformResult<SessionState> session_state() override {
    ++state_calls;
    return state;
  }
  std::optional<SleepInterval> take_sleep_interval() override {
    std::optional<SleepInterval> taken;
    taken.swap(sleep);
    return taken;
  }
};

class FakeMediaSource : public MediaSource {
 public:
  PlatformResult<MediaUse> result = MediaUse{};
  int calls = 0;
  PlatformResult<MediaUse> media_in_use() override {
    ++calls;
    return result;
  }
};

class FakeWifiSource : public WifiSource {
 public:
  PlatformResult<WifiReading> result = WifiReading{std::nullopt, WifiAccess::Granted};
  int calls = 0;
  PlatformResult<WifiReading> current_wifi_ssid() override {
    ++calls;
    return result;
  }
};

}  // namespace quv::fake
