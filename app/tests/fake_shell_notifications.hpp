// A stand-in for a desktop shell's notification service that can start a program for a click
// (org.gtk.Notifications, as GNOME's shell serves it) on a test's bus: it keeps what it was asked to show and
// remove, can refuse a program it does not know, and plays the user as the shell does: a click activates the
// notification's action on the program's org.freedesktop.Application, by the program's name, which the bus starts
// the program for when it does not run.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/dbus_fixture.hpp"

namespace quv::app::testing {

struct ShellNotification {
  std::string app_id;
  std::string id;
  std::string title;
  std::string body;
  std::string default_action;
  std::string default_target;
  struct Button {
    std::string label, action, target;
    bool operator==(const Button&) const = default;
  };
  std::vector<Button> buttons;
};

class FakeShellNotifications {
 public:
  explicit FakeShellNotifications(const std::string& address)
      : service_(address, "org.gtk.Notifications", kIntrospection,
                 [this](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                   static const GDBusInterfaceVTable vtable = {&FakeShellNotifications::on_call, nullptr, nullptr, {}};
                   g_dbus_connection_register_object(connection, "/org/gtk/Notifications", interfaces[0], &vtable,
                                                     this, nullptr, nullptr);
                 }) {}
  bool ok() const { return service_.ok(); }

  std::vector<ShellNotification> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::string> removed() {
    std::lock_guard lock(mutex_);
    return removed_;
  }
  bool wait_shown(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return shown_.size() >= count; });
  }
  // The shell answers AddNotification with its InvalidApp error, as for a program it has no entry of.
  void refuse(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
  }

  // The user clicks the body (an empty `action` label) or a button of a notification: the shell activates its
  // action on the program, "app." taken off the action's name. The bus's error text when the call fails.
  std::optional<std::string> click(const ShellNotification& shown, const ShellNotification::Button* button = nullptr) {
    const std::string action = button ? button->action : shown.default_action;
    const std::string target = button ? button->target : shown.default_target;
    std::string path = "/";
    for (char c : shown.app_id) path += c == '.' ? '/' : c == '-' ? '_' : c;
    GError* error = nullptr;
    GVariantBuilder parameter;
    g_variant_builder_init(&parameter, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&parameter, "v", g_variant_new_string(target.c_str()));
    GVariant* reply = g_dbus_connection_call_sync(
        service_.connection(), shown.app_id.c_str(), path.c_str(), "org.freedesktop.Application", "ActivateAction",
        g_variant_new("(sava{sv})", action.substr(action.starts_with("app.") ? 4 : 0).c_str(), &parameter, nullptr),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 60'000, nullptr, &error);
    if (reply != nullptr) {
      g_variant_unref(reply);
      return std::nullopt;
    }
    std::string text = error->message;
    g_error_free(error);
    return text;
  }

 private:
  static constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.gtk.Notifications">
    <method name="AddNotification">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
    <method name="RemoveNotification"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

  static std::string text(GVariant* dictionary, const char* key) {
    const gchar* value = nullptr;
    return g_variant_lookup(dictionary, key, "&s", &value) ? value : "";
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeShellNotifications*>(data);
    if (g_strcmp0(method, "RemoveNotification") == 0) {
      const gchar *app = nullptr, *id = nullptr;
      g_variant_get(parameters, "(&s&s)", &app, &id);
      {
        std::lock_guard lock(self->mutex_);
        self->removed_.emplace_back(id);
      }
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    {
      std::lock_guard lock(self->mutex_);
      if (self->refusing_) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.gtk.Notifications.InvalidApp",
                                                   "The app is not known");
        return;
      }
    }
    ShellNotification shown;
    const gchar *app = nullptr, *id = nullptr;
    GVariant* notification = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &app, &id, &notification);
    shown.app_id = app;
    shown.id = id;
    shown.title = text(notification, "title");
    shown.body = text(notification, "body");
    shown.default_action = text(notification, "default-action");
    if (GVariant* target = g_variant_lookup_value(notification, "default-action-target", nullptr)) {
      if (g_variant_is_of_type(target, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(target);
        if (g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING)) shown.default_target = g_variant_get_string(inner, nullptr);
        g_variant_unref(inner);
      } else if (g_variant_is_of_type(target, G_VARIANT_TYPE_STRING)) {
        shown.default_target = g_variant_get_string(target, nullptr);
      }
      g_variant_unref(target);
    }
    if (GVariant* buttons = g_variant_lookup_value(notification, "buttons", G_VARIANT_TYPE("aa{sv}"))) {
      for (gsize i = 0; i < g_variant_n_children(buttons); ++i) {
        GVariant* button = g_variant_get_child_value(buttons, i);
        ShellNotification::Button read{text(button, "label"), text(button, "action"), text(button, "target")};
        shown.buttons.push_back(std::move(read));
        g_variant_unref(button);
      }
      g_variant_unref(buttons);
    }
    g_variant_unref(notification);
    {
      std::lock_guard lock(self->mutex_);
      self->shown_.push_back(std::move(shown));
      self->changed_.notify_all();
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ShellNotification> shown_;
  std::vector<std::string> removed_;
  bool refusing_ = false;
  FakeService service_;  // last: it starts after the state its handlers read and stops before it
};

}  // namespace quv::app::testing
