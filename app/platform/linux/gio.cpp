#include "app/platform/linux/gio.hpp"

namespace quv::app::linux_platform::gio {

std::string Error::message() const {
  if (error_ == nullptr || error_->message == nullptr) return {};
  return error_->message;
}

PlatformError platform_error(std::string_view operation, const Error& error) {
  return PlatformError::unavailable(operation, error.message());
}

PlatformResult<Connection> connect_bus(const std::string& address, GBusType type) {
  Error error;
  GDBusConnection* connection = nullptr;
  if (address.empty()) {
    connection = g_bus_get_sync(type, nullptr, error.out());
    if (connection == nullptr) {
      return unexpected(platform_error(type == G_BUS_TYPE_SESSION ? "the session bus" : "the system bus", error));
    }
  } else {
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out());
    if (connection == nullptr) return unexpected(platform_error("the bus", error));
  }
  return Connection(connection);
}

PlatformResult<Variant> call(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                             const char* method, GVariant* parameters, const GVariantType* reply_type,
                             GDBusCallFlags flags) {
  Error error;
  GVariant* reply = g_dbus_connection_call_sync(bus, service, path, interface, method, parameters, reply_type, flags,
                                                kCallTimeoutMs, nullptr, error.out());
  if (reply == nullptr) return unexpected(platform_error(method, error));
  return Variant(reply);
}

PlatformResult<Variant> property(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                                 const char* name, GDBusCallFlags flags) {
  auto reply = call(bus, service, path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), flags);
  if (!reply) return unexpected(std::move(reply.error()));
  GVariant* inner = nullptr;
  g_variant_get(reply->get(), "(v)", &inner);
  return Variant(inner);
}

}  // namespace quv::app::linux_platform::gio
