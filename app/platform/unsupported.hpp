// Stand-ins for what this platform cannot read yet: every reading answers NotImplemented, and the OS session
// watcher reports that it could not start.
#pragma once

#include "app/platform/live_captions.hpp"
#include "app/platform/os_session.hpp"
#include "app/platform/session.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

class UnsupportedWindowSource : public WindowSource {
 public:
  PlatformResult<std::optional<WindowSample>> foreground_sample() override {
    return unexpected(PlatformError::not_implemented());
  }
};

class UnsupportedSessionSource : public SessionSource {
 public:
  PlatformResult<uint64_t> idle_ms() override { return unexpected(PlatformError::not_implemented()); }
  PlatformResult<SessionState> session_state() override { return unexpected(PlatformError::not_implemented()); }
  std::optional<SleepInterval> take_sleep_interval() override { return std::nullopt; }
};

class UnsupportedIdleReader : public IdleReader {
 public:
  PlatformResult<uint64_t> idle_ms() override { return unexpected(PlatformError::not_implemented()); }
};

class UnsupportedMediaSource : public MediaSource {
 public:
  PlatformResult<MediaUse> media_in_use() override { return unexpected(PlatformError::not_implemented()); }
};

class UnsupportedWifiSource : public WifiSource {
 public:
  PlatformResult<WifiReading> current_wifi_ssid() override { return unexpected(PlatformError::not_implemented()); }
};

class UnsupportedSessionNotifications : public SessionNotifications {
 public:
  bool initially_locked() override { return false; }
  void run(const std::function<void(bool)>& started, const std::function<void(OsSessionMessage)>&) override {
    started(false);
  }
};

// Keys cannot be injected into the session's input from here.
class UnsupportedKeyboardInput : public KeyboardInput {
 public:
  PlatformResult<size_t> send(std::span<const KeyInput>) override { return unexpected(PlatformError::not_implemented()); }
};

// The four sources in the tracker's order (window, session, media, Wi-Fi), none of them able to read anything.
inline TrackerSources make_unsupported_sources() {
  TrackerSources sources;
  sources.window = std::make_unique<UnsupportedWindowSource>();
  sources.session = std::make_unique<UnsupportedSessionSource>();
  sources.media = std::make_unique<UnsupportedMediaSource>();
  sources.wifi = std::make_unique<UnsupportedWifiSource>();
  return sources;
}

}  // namespace quv::app
