// Owning handles for the GLib and GIO objects the Linux sources use, the one way a GError becomes a PlatformError
// (keeping the error's own message, so a log says why and not only what failed), and the D-Bus connection and call
// that the logind and NetworkManager readers share.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>

#include "quv-core/os/sources.hpp"

namespace quv::app::linux_platform::gio {

inline constexpr int kCallTimeoutMs = 5'000;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Object = std::unique_ptr<T, ObjectUnref>;
using Connection = Object<GDBusConnection>;

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A GError out-parameter that frees what it receives.
class Error {
 public:
  Error() = default;
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { g_clear_error(&error_); }

  // For the GLib call to fill; whatever the slot held before is freed.
  GError** out() {
    g_clear_error(&error_);
    return &error_;
  }
  explicit operator bool() const { return error_ != nullptr; }
  // The error's message; empty when there is none.
  std::string message() const;

 private:
  GError* error_ = nullptr;
};

// `Unavailable` naming `operation` (a literal), with the GError's message as its reason.
PlatformError platform_error(std::string_view operation, const Error& error);

// The system bus (or the session bus for `type` G_BUS_TYPE_SESSION), or the bus at `address` when it is not empty
// (the tests run a bus of their own).
PlatformResult<Connection> connect_bus(const std::string& address, GBusType type = G_BUS_TYPE_SYSTEM);

// One method call that expects a reply of `reply_type`; a floating `parameters` is consumed either way.
PlatformResult<Variant> call(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                             const char* method, GVariant* parameters, const GVariantType* reply_type,
                             GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE);

// The value of a property, through org.freedesktop.DBus.Properties.Get.
PlatformResult<Variant> property(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                                 const char* name, GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE);

}  // namespace quv::app::linux_platform::gio
