// Reading the connected Wi-Fi network's name from the system's connection profiles: the internet profile first,
// then the first connected profile that names a Wi-Fi network.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quv-core/os/sources.hpp"

namespace quv {

inline constexpr size_t kMaxConnectionProfiles = 64;

struct ConnectionProfile {
  bool connected = true;  // its connectivity level is not "none"
  // The connected SSID as the system hands it over (UTF-16), when the profile is a Wi-Fi profile whose details
  // could be read.
  std::optional<std::u16string> wlan_ssid;
};

// The SSID as UTF-8 (unpaired surrogates become U+FFFD), unchanged otherwise; none when empty or not Wi-Fi.
std::optional<std::string> profile_wifi_ssid(const ConnectionProfile& profile);

// `internet_profile`: none when the system has none or could not say. `connection_profiles` is asked only when the
// internet profile names no Wi-Fi network; none means the list could not be obtained.
WifiReading read_wifi(const std::optional<ConnectionProfile>& internet_profile,
                      const std::function<std::optional<std::vector<ConnectionProfile>>()>& connection_profiles);

}  // namespace quv
