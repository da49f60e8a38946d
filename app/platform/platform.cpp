#include "app/platform/platform.hpp"

#include "app/platform/linux/logind_session.hpp"
#include "app/platform/linux/network_manager.hpp"
#include "app/platform/unsupported.hpp"
#include "app/platform/wifi.hpp"

namespace quv::app {

std::shared_ptr<SessionNotifications> platform_session_notifications() {
  return std::make_shared<linux_platform::LogindSessionNotifications>();
}

std::unique_ptr<WifiSource> platform_wifi_source() {
  return std::make_unique<NetworkWifiSource>(std::make_shared<linux_platform::NetworkManagerInformation>());
}

TrackerSources platform_tracker_sources(std::shared_ptr<SessionWatchState> watch) {
  TrackerSources sources;
  sources.window = std::make_unique<UnsupportedWindowSource>();
  sources.session = std::make_unique<WatchedSessionSource>(std::make_shared<UnsupportedIdleReader>(), std::move(watch));
  sources.media = std::make_unique<UnsupportedMediaSource>();
  sources.wifi = platform_wifi_source();
  return sources;
}

}  // namespace quv::app
