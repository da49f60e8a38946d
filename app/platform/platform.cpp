#include "app/platform/platform.hpp"

#include "app/platform/linux/linux_media.hpp"
#include "app/platform/linux/logind_session.hpp"
#include "app/platform/linux/network_manager.hpp"
#include "app/platform/linux/proc_process.hpp"
#include "app/platform/linux/x11_desktop.hpp"
#include "app/platform/unsupported.hpp"
#include "app/platform/wifi.hpp"

namespace quv::app {

namespace {

// The media source together with the readers it borrows.
class LinuxMediaSource : public MediaSource {
 public:
  LinuxMediaSource() : source_(devices_, processes_) {}
  PlatformResult<MediaUse> media_in_use() override { return source_.media_in_use(); }

 private:
  linux_platform::LinuxMediaDevices devices_;
  linux_platform::ProcProcessInfo processes_;
  DeviceMediaSource source_;
};

}  // namespace

std::shared_ptr<SessionNotifications> platform_session_notifications() {
  return std::make_shared<linux_platform::LogindSessionNotifications>();
}

std::unique_ptr<WifiSource> platform_wifi_source() {
  return std::make_unique<NetworkWifiSource>(std::make_shared<linux_platform::NetworkManagerInformation>());
}

TrackerSources platform_tracker_sources(std::shared_ptr<SessionWatchState> watch) {
  TrackerSources sources;
  if (std::shared_ptr<Desktop> desktop = linux_platform::X11Desktop::connect()) {
    sources.window =
        std::make_unique<DesktopWindowSource>(std::move(desktop), std::make_shared<linux_platform::ProcProcessInfo>());
  } else {
    sources.window = std::make_unique<UnsupportedWindowSource>();
  }
  std::shared_ptr<IdleReader> idle = linux_platform::X11IdleReader::connect();
  if (!idle) idle = std::make_shared<UnsupportedIdleReader>();
  sources.session = std::make_unique<WatchedSessionSource>(std::move(idle), std::move(watch));
  sources.media = std::make_unique<LinuxMediaSource>();
  sources.wifi = platform_wifi_source();
  return sources;
}

}  // namespace quv::app
