#include "app/platform/linux/network_manager.hpp"

#include <gio/gio.h>

#include <string>

#include "app/platform/linux/gio.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr const char* kNetworkManagerService = "org.freedesktop.NetworkManager";
constexpr const char* kNetworkManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
constexpr const char* kWirelessType = "802-11-wireless";
constexpr guint32 kActivated = 2;
constexpr log::Logger kNetworkManagerLog{kWifiLogTarget};

using gio::Variant;

// A property of NetworkManager's; null when it cannot be read (NetworkManager not running, the object gone), which
// the readings fold into "unavailable", so the reason goes to the debug log only.
Variant property(GDBusConnection* bus, const char* path, const char* interface, const char* name) {
  auto value = gio::property(bus, kNetworkManagerService, path, interface, name, G_DBUS_CALL_FLAGS_NO_AUTO_START);
  if (!value) {
    kNetworkManagerLog.debug("networkmanager: {}", value.error().message());
    return nullptr;
  }
  return std::move(*value);
}

std::optional<std::string> object_path(GDBusConnection* bus, const char* path, const char* interface,
                                       const char* name) {
  Variant value = property(bus, path, interface, name);
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH)) return std::nullopt;
  std::string text = g_variant_get_string(value.get(), nullptr);
  if (text == "/") return std::nullopt;  // NetworkManager's "none"
  return text;
}

// The SSID of a wireless connection's access point; SSIDs are octets, read as UTF-8 with U+FFFD for bad bytes.
std::optional<std::u16string> wireless_ssid(GDBusConnection* bus, const std::string& connection) {
  Variant type = property(bus, connection.c_str(), kActive, "Type");
  if (!type || !g_variant_is_of_type(type.get(), G_VARIANT_TYPE_STRING) ||
      g_strcmp0(g_variant_get_string(type.get(), nullptr), kWirelessType) != 0) {
    return std::nullopt;
  }
  auto access_point = object_path(bus, connection.c_str(), kActive, "SpecificObject");
  if (!access_point) return std::nullopt;
  Variant ssid = property(bus, access_point->c_str(), kAccessPoint, "Ssid");
  if (!ssid || !g_variant_is_of_type(ssid.get(), G_VARIANT_TYPE_BYTESTRING)) return std::nullopt;
  gsize length = 0;
  const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(ssid.get(), &length, 1));
  return utf8_to_utf16(to_valid_utf8(std::string_view(bytes, length)));
}

ConnectionProfile profile_of(GDBusConnection* bus, const std::string& connection) {
  ConnectionProfile profile;
  Variant state = property(bus, connection.c_str(), kActive, "State");
  profile.connected = state && g_variant_is_of_type(state.get(), G_VARIANT_TYPE_UINT32) &&
                      g_variant_get_uint32(state.get()) == kActivated;
  profile.wlan_ssid = wireless_ssid(bus, connection);
  return profile;
}

}  // namespace

NetworkManagerInformation::~NetworkManagerInformation() {
  if (connection_ != nullptr) g_object_unref(static_cast<GDBusConnection*>(connection_));
}

void* NetworkManagerInformation::connection() {
  std::lock_guard lock(mutex_);
  if (connection_ == nullptr) {
    auto bus = gio::connect_bus(bus_address_);
    if (bus) {
      connection_ = bus->release();
      last_failure_.clear();
    } else if (std::string failure = bus.error().message(); failure != last_failure_) {
      // Asked again at every reading: said once, and again only when the reason changes.
      kNetworkManagerLog.warn("networkmanager: {}", failure);
      last_failure_ = std::move(failure);
    }
  }
  return connection_;
}

std::optional<ConnectionProfile> NetworkManagerInformation::internet_connection_profile() {
  auto* bus = static_cast<GDBusConnection*>(connection());
  if (bus == nullptr) return std::nullopt;
  auto primary = object_path(bus, kNetworkManagerPath, kNetworkManagerService, "PrimaryConnection");
  if (!primary) return std::nullopt;
  return profile_of(bus, *primary);
}

std::optional<std::vector<ConnectionProfile>> NetworkManagerInformation::connection_profiles() {
  auto* bus = static_cast<GDBusConnection*>(connection());
  if (bus == nullptr) return std::nullopt;
  Variant list = property(bus, kNetworkManagerPath, kNetworkManagerService, "ActiveConnections");
  if (!list || !g_variant_is_of_type(list.get(), G_VARIANT_TYPE_OBJECT_PATH_ARRAY)) return std::nullopt;
  std::vector<ConnectionProfile> profiles;
  gsize count = g_variant_n_children(list.get());
  for (gsize i = 0; i < count && profiles.size() < kMaxConnectionProfiles; ++i) {
    Variant path(g_variant_get_child_value(list.get(), i));
    profiles.push_back(profile_of(bus, g_variant_get_string(path.get(), nullptr)));
  }
  return profiles;
}

}  // namespace quv::app::linux_platform
