// Scriptable network information: the internet profile and the list of connection profiles.
#pragma once

#include "app/platform/wifi.hpp"

namespace quv::app::fake {

class FakeNetworkInformation : public NetworkInformation {
 public:
  std::optional<ConnectionProfile> internet;
  std::optional<std::vector<ConnectionProfile>> profiles = std::vector<ConnectionProfile>{};
  int list_reads = 0;

  void connect_wifi(std::u16string ssid) { internet = ConnectionProfile{true, std::move(ssid)}; }
  void connect_wired() { internet = ConnectionProfile{true, std::nullopt}; }

  std::optional<ConnectionProfile> internet_connection_profile() override { return internet; }
  std::optional<std::vector<ConnectionProfile>> connection_profiles() override {
    ++list_reads;
    return profiles;
  }
};

}  // namespace quv::app::fake
