// A stand-in for the desktop's notification service (org.freedesktop.Notifications) on a private bus: it keeps
// what it was asked to show, closes on request (telling the bus, as a desktop does), and plays the user by sending
// ActionInvoked and NotificationClosed.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/dbus_fixture.hpp"

namespace quv::app::testing {

struct ShownNotification {
  uint32_t id = 0;
  std::string app_name;
  uint32_t replaces_id = 0;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;  // key, label, key, label...
  std::optional<std::string> desktop_entry;
};

class FakeNotificationService {
 public:
  explicit FakeNotificationService(const std::string& address, bool body_markup = true)
      : body_markup_(body_markup),
        service_(address, "org.freedesktop.Notifications", kIntrospection,
                 [this](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                   static const GDBusInterfaceVTable vtable = {&FakeNotificationService::on_call, nullptr, nullptr, {}};
                   g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
                 }) {}
  bool ok() const { return service_.ok(); }

  // Every Notify call so far, in order.
  std::vector<ShownNotification> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Waits until `count` notifications were shown.
  bool wait_shown(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return shown_.size() >= count; });
  }
  std::vector<uint32_t> closed_by_request() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  // The user's side: a click on an action ("default" for the body), or closing with a reason (2: by the user).
  void invoke(uint32_t id, const std::string& key) {
    emit("ActionInvoked", g_variant_new("(us)", id, key.c_str()));
  }
  void close(uint32_t id, uint32_t reason) { emit("NotificationClosed", g_variant_new("(uu)", id, reason)); }

 private:
  static constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(service_.connection(), nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", signal, parameters, nullptr);
    g_dbus_connection_flush_sync(service_.connection(), nullptr, nullptr);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeNotificationService*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      g_variant_builder_add(&caps, "s", "actions");
      g_variant_builder_add(&caps, "s", "body");
      if (self->body_markup_) g_variant_builder_add(&caps, "s", "body-markup");
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "quv", "1", "1.2"));
    } else if (name == "Notify") {
      ShownNotification shown;
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      GVariantIter* actions = nullptr;
      GVariant* hints = nullptr;
      gint32 timeout = 0;
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &shown.replaces_id, &icon, &summary, &body, &actions,
                    &hints, &timeout);
      shown.app_name = app;
      shown.summary = summary;
      shown.body = body;
      const gchar* action = nullptr;
      while (g_variant_iter_next(actions, "&s", &action)) shown.actions.emplace_back(action);
      g_variant_iter_free(actions);
      const gchar* entry = nullptr;
      if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) shown.desktop_entry = entry;
      g_variant_unref(hints);
      {
        std::lock_guard lock(self->mutex_);
        shown.id = shown.replaces_id != 0 ? shown.replaces_id : ++self->next_id_;
        self->shown_.push_back(shown);
        self->changed_.notify_all();
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
    } else if (name == "CloseNotification") {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      {
        std::lock_guard lock(self->mutex_);
        self->closed_.push_back(id);
      }
      g_dbus_method_invocation_return_value(invocation, nullptr);
      self->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
  }

  bool body_markup_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ShownNotification> shown_;
  std::vector<uint32_t> closed_;
  uint32_t next_id_ = 40;
  FakeService service_;
};

}  // namespace quv::app::testing
