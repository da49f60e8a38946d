// The connected Wi-Fi network's name, for the tracker's places and the commands "wifi_status" and "wifi_allow".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quv-core/expected/expected.hpp"
#include "quv-core/os/sources.hpp"
#include "quv-core/os/wifi.hpp"

namespace quv::app {

class NetworkInformation {
 public:
  virtual ~NetworkInformation() = default;
  // The profile the system uses for the internet; none when there is none or the system cannot say.
  virtual std::optional<ConnectionProfile> internet_connection_profile() = 0;
  // Every connection profile, in the system's order; none when the list cannot be obtained.
  virtual std::optional<std::vector<ConnectionProfile>> connection_profiles() = 0;
};

// The tracker's Wi-Fi source; every failure of the system is folded into the reading.
class NetworkWifiSource : public WifiSource {
 public:
  explicit NetworkWifiSource(std::shared_ptr<NetworkInformation> network) : network_(std::move(network)) {}
  PlatformResult<WifiReading> current_wifi_ssid() override;

 private:
  std::shared_ptr<NetworkInformation> network_;
};

inline constexpr std::string_view kWifiUnavailable = "wifi_unavailable";
inline constexpr std::string_view kWifiLogTarget = "quv_desktop_lib::platform::imp::wifi";

// The body of "wifi_status": one reading as a WifiStatus, or the code "wifi_unavailable". The command layer runs
// it on the blocking pool.
Expected<WifiStatus, std::string> wifi_status_command(WifiSource& source);

// The body of "wifi_allow": no access has to be asked for here, so it answers exactly like "wifi_status".
Expected<WifiStatus, std::string> wifi_allow_command(WifiSource& source);

}  // namespace quv::app
