#include "app/platform/linux/dbus_application.hpp"

#include <fstream>
#include <iterator>
#include <optional>

#include "app/notifications/toast.hpp"
#include "app/platform/linux/bus_thread.hpp"
#include "app/platform/linux/gio.hpp"
#include "framework/plugins/system.hpp"
#include "quv-core/files/files.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr log::Logger kLog{kToastLogTarget};
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/><arg type="av" name="parameter" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
</node>)xml";

}  // namespace

std::string application_object_path(std::string_view identifier) {
  std::string path = "/";
  for (char c : identifier) {
    if (c == '.') {
      path += '/';
    } else if (c == '-') {
      path += '_';
    } else {
      path += c;
    }
  }
  return path;
}

struct DBusApplication::Shared {
  std::string identifier;
  std::string bus_address;
  ApplicationRoutes routes;  // set before the thread starts, read only there
  std::unique_ptr<BusThread> thread;
};

namespace {

// Whether `sender` is the desktop's notification service, the one peer whose clicks the program takes.
bool from_notification_service(GDBusConnection* connection, const gchar* sender) {
  auto owner = gio::call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetNameOwner", g_variant_new("(s)", kShellNotifications), G_VARIANT_TYPE("(s)"));
  if (!owner) return false;
  const gchar* name = nullptr;
  g_variant_get(owner->get(), "(&s)", &name);
  return g_strcmp0(name, sender) == 0;
}

void on_method(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  const ApplicationRoutes& routes = static_cast<DBusApplication::Shared*>(data)->routes;
  const std::string_view name = method;
  if (name == "Activate") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (routes.activate) routes.activate();
    return;
  }
  if (name == "Open") {
    std::vector<std::string> links;
    GVariantIter* uris = nullptr;
    g_variant_get(parameters, "(as@a{sv})", &uris, nullptr);
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) links.emplace_back(uri);
    g_variant_iter_free(uris);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (routes.open) routes.open(std::move(links));
    return;
  }
  // ActivateAction: only the notification's click, with its text.
  const gchar* action = nullptr;
  GVariant* targets = nullptr;
  g_variant_get(parameters, "(&s@av@a{sv})", &action, &targets, nullptr);
  std::optional<std::string> arguments;
  if (kNotificationAction == action && g_variant_n_children(targets) == 1) {
    GVariant* boxed = g_variant_get_child_value(targets, 0);
    GVariant* target = g_variant_get_variant(boxed);
    if (g_variant_is_of_type(target, G_VARIANT_TYPE_STRING)) arguments = g_variant_get_string(target, nullptr);
    g_variant_unref(target);
    g_variant_unref(boxed);
  }
  g_variant_unref(targets);
  if (!arguments) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                               "The program has no such action.");
    return;
  }
  // A click answers a nudge on the user's behalf: another program on the bus cannot pass one off as the user's.
  if (!from_notification_service(connection, sender)) {
    kLog.info("a notification click from outside the desktop's notification service was refused");
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                               "Only the desktop's notification service reports clicks.");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (routes.notification_clicked) routes.notification_clicked(*arguments);
}

// The identifier's name for `connection`, or why not.
PlatformResult<void> own_name(GDBusConnection* connection, const std::string& identifier) {
  auto reply = gio::call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "RequestName", g_variant_new("(su)", identifier.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"));
  if (!reply) return unexpected(std::move(reply.error()));
  guint32 result = 0;
  g_variant_get(reply->get(), "(u)", &result);
  if (result != kPrimaryOwner) {
    return unexpected(PlatformError::unavailable("the program's name on the session bus", "another holds it"));
  }
  return {};
}

}  // namespace

DBusApplication::DBusApplication(std::string identifier, std::string bus_address)
    : shared_(std::make_shared<Shared>()) {
  shared_->identifier = std::move(identifier);
  shared_->bus_address = std::move(bus_address);
}

// The thread goes first: it calls the routes.
DBusApplication::~DBusApplication() { shared_->thread.reset(); }

PlatformResult<void> DBusApplication::serve(ApplicationRoutes routes) {
  if (shared_->thread) return unexpected(PlatformError::unavailable("the program's name on the session bus"));
  shared_->routes = std::move(routes);
  Shared* shared = shared_.get();
  auto object = std::make_shared<guint>(0);
  auto thread = BusThread::start(
      "quv-desktop-app", shared->bus_address,
      [shared, object](GDBusConnection* connection) -> PlatformResult<void> {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
        gio::Error error;
        *object = g_dbus_connection_register_object(connection, application_object_path(shared->identifier).c_str(),
                                                    node->interfaces[0], &vtable, shared, nullptr, error.out());
        g_dbus_node_info_unref(node);
        if (*object == 0) return unexpected(gio::platform_error("the program's object", error));
        return own_name(connection, shared->identifier);
      },
      [object](GDBusConnection* connection) { g_dbus_connection_unregister_object(connection, *object); });
  if (!thread) return unexpected(std::move(thread.error()));
  shared_->thread = std::move(*thread);
  return {};
}

std::string dbus_service_exec(std::string_view command) {
  if (!command.starts_with('"')) return std::string(command);
  const size_t close = command.rfind('"');
  if (close == 0) return std::string(command);
  // The desktop entry's quoting, but for its doubling of "%": the bus reads no field codes.
  std::string path = fw::desktop_exec_quote(command.substr(1, close - 1));
  for (size_t at = path.find("%%"); at != std::string::npos; at = path.find("%%", at + 1)) path.erase(at, 1);
  return path + std::string(command.substr(close + 1));
}

DBusServiceRegistry::DBusServiceRegistry(std::string identifier, std::filesystem::path data_home)
    : identifier_(std::move(identifier)), data_home_(std::move(data_home)) {}

std::filesystem::path DBusServiceRegistry::service_file() const {
  return data_home_ / "dbus-1" / "services" / (identifier_ + ".service");
}

PlatformResult<std::string> DBusServiceRegistry::program_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return unexpected(PlatformError::unavailable("the program's path", error.message()));
  return path.string();
}

PlatformResult<void> DBusServiceRegistry::set_string(std::string_view key, std::string_view name,
                                                     std::string_view value) {
  if (key.ends_with("\\LocalServer32") && name.empty()) {
    const std::string text = "[D-BUS Service]\nName=" + identifier_ + "\nExec=" + dbus_service_exec(value) + "\n";
    // Unchanged, it is left alone: the bus reads its service files again whenever one changes.
    std::ifstream current(service_file(), std::ios::binary);
    if (current && std::string(std::istreambuf_iterator<char>(current), {}) == text) return {};
    std::error_code error;
    std::filesystem::create_directories(service_file().parent_path(), error);
    if (!error) error = files::replace_file(service_file(), text);
    if (error) return unexpected(PlatformError::unavailable("the bus's service file", error.message()));
    return {};
  }
  if (key.find("\\AppUserModelId\\") != std::string_view::npos && (name == "DisplayName" || name == "CustomActivator")) {
    return {};
  }
  return unexpected(PlatformError::not_implemented());
}

}  // namespace quv::app::linux_platform
