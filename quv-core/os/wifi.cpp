#include "quv-core/os/wifi.hpp"

#include "quv-core/text/text.hpp"

namespace quv {

std::optional<std::string> profile_wifi_ssid(const ConnectionProfile& profile) {
  if (!profile.wlan_ssid || profile.wlan_ssid->empty()) return std::nullopt;
  return utf16_to_utf8(*profile.wlan_ssid);
}

WifiReading read_wifi(const std::optional<ConnectionProfile>& internet_profile,
                      const std::function<std::optional<std::vector<ConnectionProfile>>()>& connection_profiles) {
  if (internet_profile) {
    if (auto ssid = profile_wifi_ssid(*internet_profile)) return {std::move(ssid), WifiAccess::Granted};
  }
  auto profiles = connection_profiles ? connection_profiles() : std::nullopt;
  if (!profiles) return {std::nullopt, WifiAccess::Unavailable};
  size_t examined = 0;
  for (const auto& profile : *profiles) {
    if (examined++ >= kMaxConnectionProfiles) break;
    if (!profile.connected) continue;
    if (auto ssid = profile_wifi_ssid(profile)) return {std::move(ssid), WifiAccess::Granted};
  }
  return {std::nullopt, WifiAccess::Granted};
}

}  // namespace quv
