// The connected Wi-Fi network read from NetworkManager over D-Bus: its primary connection, then every active
// connection, each with the SSID of the access point it uses.
#pragma once

#include <mutex>
#include <string>

#include "app/platform/wifi.hpp"

namespace quv::app::linux_platform {

class NetworkManagerInformation : public NetworkInformation {
 public:
  // `bus_address`: empty for the system bus.
  explicit NetworkManagerInformation(std::string bus_address = {}) : bus_address_(std::move(bus_address)) {}
  ~NetworkManagerInformation() override;
  NetworkManagerInformation(const NetworkManagerInformation&) = delete;
  NetworkManagerInformation& operator=(const NetworkManagerInformation&) = delete;

  std::optional<ConnectionProfile> internet_connection_profile() override;
  std::optional<std::vector<ConnectionProfile>> connection_profiles() override;

 private:
  void* connection();  // the bus connection (GDBusConnection), made on first use; null when unreachable

  std::string bus_address_;
  std::mutex mutex_;
  void* connection_ = nullptr;
  std::string last_failure_;  // the reason last logged for an unreachable bus
};

}  // namespace quv::app::linux_platform
