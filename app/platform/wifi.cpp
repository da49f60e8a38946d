#include "app/platform/wifi.hpp"

namespace quv::app {

PlatformResult<WifiReading> NetworkWifiSource::current_wifi_ssid() {
  return read_wifi(network_->internet_connection_profile(), [this] { return network_->connection_profiles(); });
}

Expected<WifiStatus, std::string> wifi_status_command(WifiSource& source) {
  auto reading = source.current_wifi_ssid();
  if (!reading) return unexpected(std::string(kWifiUnavailable));
  return wifi_status_of(*reading);
}

Expected<WifiStatus, std::string> wifi_allow_command(WifiSource& source) { return wifi_status_command(source); }

}  // namespace quv::app
