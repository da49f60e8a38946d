#include "app/platform/linux/network_manager.hpp"

#include <gio/gio.h>

#include <memory>

#include "quv-core/text/text.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kRootPath = "/org/freedesktop/NetworkManager";
constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
constexpr const char* kWirelessType = "802-11-wireless";
constexpr guint32 kActivated = 2;
constexpr int kCallTimeoutMs = 5'000;

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

Variant property(GDBusConnection* bus, const char* path, const char* interface, const char* name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kService, path, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (reply == nullptr) return nullptr;
  GVariant* inner = nullptr;
  g_variant_get(reply, "(v)", &inner);
  g_variant_unref(reply);
  return Variant(inner);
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
    GError* error = nullptr;
    if (bus_address_.empty()) {
      connection_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    } else {
      connection_ = g_dbus_connection_new_for_address_sync(
          bus_address_.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
    }
    if (error != nullptr) g_error_free(error);
  }
  return connection_;
}

std::optional<ConnectionProfile> NetworkManagerInformation::internet_connection_profile() {
  auto* bus = static_cast<GDBusConnection*>(connection());
  if (bus == nullptr) return std::nullopt;
  auto primary = object_path(bus, kRootPath, kService, "PrimaryConnection");
  if (!primary) return std::nullopt;
  return profile_of(bus, *primary);
}

std::optional<std::vector<ConnectionProfile>> NetworkManagerInformation::connection_profiles() {
  auto* bus = static_cast<GDBusConnection*>(connection());
  if (bus == nullptr) return std::nullopt;
  Variant list = property(bus, kRootPath, kService, "ActiveConnections");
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
