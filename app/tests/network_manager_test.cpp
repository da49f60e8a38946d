// The NetworkManager reader against a stand-in NetworkManager on a private bus.
#include "app/platform/linux/network_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "app/tests/dbus_fixture.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::linux_platform::network_manager_test {
namespace {

using testing::PrivateBus;

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="PrimaryConnection" type="o" access="read"/>
    <property name="ActiveConnections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.NetworkManager.Connection.Active">
    <property name="Type" type="s" access="read"/>
    <property name="State" type="u" access="read"/>
    <property name="SpecificObject" type="o" access="read"/>
  </interface>
  <interface name="org.freedesktop.NetworkManager.AccessPoint">
    <property name="Ssid" type="ay" access="read"/>
  </interface>
</node>)";

struct FakeConnection {
  std::string type;
  uint32_t state = 2;
  std::string access_point = "/";
};

// A fixed network set-up: the primary connection, the active connections and the access points' SSIDs.
struct NetworkSetup {
  std::string primary = "/";
  std::vector<std::pair<std::string, FakeConnection>> active;
  std::map<std::string, std::string> ssids;
};

class FakeNetworkManager {
 public:
  FakeNetworkManager(const std::string& address, NetworkSetup setup)
      : setup_(std::move(setup)),
        service_(address, "org.freedesktop.NetworkManager", kIntrospection,
                 [this](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                   static const GDBusInterfaceVTable vtable = {nullptr, &FakeNetworkManager::on_get, nullptr, {}};
                   g_dbus_connection_register_object(connection, "/org/freedesktop/NetworkManager", interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
                   for (const auto& [path, ignored] : setup_.active) {
                     g_dbus_connection_register_object(connection, path.c_str(), interfaces[1], &vtable, this,
                                                       nullptr, nullptr);
                   }
                   for (const auto& [path, ignored] : setup_.ssids) {
                     g_dbus_connection_register_object(connection, path.c_str(), interfaces[2], &vtable, this,
                                                       nullptr, nullptr);
                   }
                 }) {}
  bool ok() const { return service_.ok(); }

 private:
  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                          GError**, gpointer data) {
    const NetworkSetup& setup = static_cast<FakeNetworkManager*>(data)->setup_;
    std::string property = name;
    if (property == "PrimaryConnection") return g_variant_new_object_path(setup.primary.c_str());
    if (property == "ActiveConnections") {
      GVariantBuilder paths;
      g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
      for (const auto& [active_path, ignored] : setup.active) g_variant_builder_add(&paths, "o", active_path.c_str());
      return g_variant_builder_end(&paths);
    }
    if (property == "Ssid") {
      const std::string& ssid = setup.ssids.at(path);
      return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, ssid.data(), ssid.size(), 1);
    }
    for (const auto& [active_path, connection] : setup.active) {
      if (active_path != path) continue;
      if (property == "Type") return g_variant_new_string(connection.type.c_str());
      if (property == "State") return g_variant_new_uint32(connection.state);
      if (property == "SpecificObject") return g_variant_new_object_path(connection.access_point.c_str());
    }
    return nullptr;
  }

  NetworkSetup setup_;
  testing::FakeService service_;
};

WifiReading read_with(const PrivateBus& bus, NetworkSetup setup) {
  FakeNetworkManager manager(bus.address(), std::move(setup));
  EXPECT_TRUE(manager.ok());
  NetworkWifiSource source(std::make_shared<NetworkManagerInformation>(bus.address()));
  return *source.current_wifi_ssid();
}

TEST(NetworkManagerInformation, ReadsTheConnectedWifiNetwork) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  const std::string wired = "/org/freedesktop/NetworkManager/ActiveConnection/1";
  const std::string wifi = "/org/freedesktop/NetworkManager/ActiveConnection/2";
  const std::string access_point = "/org/freedesktop/NetworkManager/AccessPoint/7";

  EXPECT_EQ(read_with(bus, {wifi, {{wifi, {"802-11-wireless", 2, access_point}}}, {{access_point, "Home"}}}),
            (WifiReading{"Home", WifiAccess::Granted}));
  // Wired primary connection, Wi-Fi among the active ones.
  EXPECT_EQ(read_with(bus, {wired,
                            {{wired, {"802-3-ethernet", 2, "/"}}, {wifi, {"802-11-wireless", 2, access_point}}},
                            {{access_point, "Office \xFF"}}}),
            (WifiReading{"Office \xEF\xBF\xBD", WifiAccess::Granted}));
  // Wired only; a Wi-Fi connection still activating does not count.
  EXPECT_EQ(read_with(bus, {wired,
                            {{wired, {"802-3-ethernet", 2, "/"}}, {wifi, {"802-11-wireless", 1, access_point}}},
                            {{access_point, "Cafe"}}}),
            (WifiReading{std::nullopt, WifiAccess::Granted}));
  // An empty SSID is no name.
  EXPECT_EQ(read_with(bus, {wifi, {{wifi, {"802-11-wireless", 2, access_point}}}, {{access_point, ""}}}),
            (WifiReading{std::nullopt, WifiAccess::Granted}));
}

TEST(NetworkManagerInformation, WithoutNetworkManagerTheReadingIsUnavailable) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  NetworkWifiSource source(std::make_shared<NetworkManagerInformation>(bus.address()));
  EXPECT_EQ(*source.current_wifi_ssid(), (WifiReading{std::nullopt, WifiAccess::Unavailable}));

  log::Capture capture;
  NetworkWifiSource unreachable(std::make_shared<NetworkManagerInformation>("unix:path=/nonexistent/quv-test-bus"));
  EXPECT_EQ(*unreachable.current_wifi_ssid(), (WifiReading{std::nullopt, WifiAccess::Unavailable}));
  EXPECT_EQ(*unreachable.current_wifi_ssid(), (WifiReading{std::nullopt, WifiAccess::Unavailable}));
  // The bus's reason is logged once, not at every reading.
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_THAT(records[0].message, ::testing::StartsWith("networkmanager: unavailable: the bus: "));
}

}  // namespace
}  // namespace quv::app::linux_platform::network_manager_test
