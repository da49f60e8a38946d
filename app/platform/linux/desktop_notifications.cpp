#include "app/platform/linux/desktop_notifications.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "app/platform/linux/bus_thread.hpp"
#include "app/platform/linux/dbus_application.hpp"
#include "app/platform/linux/gio.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "QUV";
constexpr const char* kDefaultAction = "default";
constexpr guint32 kClosedByUser = 2;
constexpr const char* kShellPath = "/org/gtk/Notifications";

}  // namespace

struct DesktopNotifications::Shared {
  std::string bus_address;
  std::string identifier;
  std::mutex mutex;
  gio::Connection connection;
  std::optional<bool> body_markup;          // asked once
  std::map<std::string, guint32> by_tag;   // the service's id of each shown toast id
  std::map<guint32, std::string> by_id;    // and back
  std::set<std::string, std::less<>> with_shell;  // the toast ids shown through the desktop's shell instead
  NotificationListener listener;
  // The listening thread.
  std::unique_ptr<BusThread> thread;

  PlatformResult<GDBusConnection*> bus() {
    if (connection) return connection.get();
    auto opened = gio::connect_bus(bus_address, G_BUS_TYPE_SESSION);
    if (!opened) return unexpected(std::move(opened.error()));
    connection = std::move(*opened);
    return connection.get();
  }

  bool markup(GDBusConnection* bus) {
    if (body_markup) return *body_markup;
    auto reply = gio::call(bus, kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"));
    if (!reply) return false;  // asked again next time
    GVariantIter* iter = nullptr;
    g_variant_get(reply->get(), "(as)", &iter);
    const gchar* capability = nullptr;
    bool found = false;
    while (g_variant_iter_next(iter, "&s", &capability)) found = found || std::string_view(capability) == "body-markup";
    g_variant_iter_free(iter);
    body_markup = found;
    return found;
  }

  // Whether the desktop's shell can take the program's notifications: it runs, and this process holds the
  // program's identifier on the bus, under which the shell reports clicks and starts the program for them.
  bool shell_takes_clicks(GDBusConnection* bus) {
    auto shell = gio::call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", kShellNotifications), G_VARIANT_TYPE("(b)"));
    gboolean running = FALSE;
    if (shell) g_variant_get(shell->get(), "(b)", &running);
    if (!running) return false;
    auto owner = gio::call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", g_variant_new("(s)", identifier.c_str()),
                           G_VARIANT_TYPE("(u)"));
    guint32 pid = 0;
    if (owner) g_variant_get(owner->get(), "(u)", &pid);
    return owner && pid == static_cast<guint32>(::getpid());
  }

  // The notification through the shell, as GNotification sends one: its body and buttons activate the program's
  // action "toast" with the click's argument text.
  PlatformResult<void> add_to_shell(GDBusConnection* bus, const ToastSpec& spec) {
    const std::string action = "app." + std::string(kNotificationAction);
    GVariantBuilder buttons;
    g_variant_builder_init(&buttons, G_VARIANT_TYPE("aa{sv}"));
    for (const ToastAction& button : spec.actions) {
      GVariantBuilder entry;
      g_variant_builder_init(&entry, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&entry, "{sv}", "label",
                            g_variant_new_string(notification_plain_text(button.label).c_str()));
      g_variant_builder_add(&entry, "{sv}", "action", g_variant_new_string(action.c_str()));
      g_variant_builder_add(&entry, "{sv}", "target",
                            g_variant_new_string(toast_button_arguments(spec.id, button.id).c_str()));
      g_variant_builder_add(&buttons, "a{sv}", &entry);
    }
    GVariantBuilder notification;
    g_variant_builder_init(&notification, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&notification, "{sv}", "title",
                          g_variant_new_string(notification_plain_text(spec.title).c_str()));
    g_variant_builder_add(&notification, "{sv}", "body",
                          g_variant_new_string(notification_plain_text(spec.body).c_str()));
    g_variant_builder_add(&notification, "{sv}", "priority", g_variant_new_string("normal"));
    g_variant_builder_add(&notification, "{sv}", "default-action", g_variant_new_string(action.c_str()));
    g_variant_builder_add(&notification, "{sv}", "default-action-target",
                          g_variant_new_variant(g_variant_new_string(toast_launch_arguments(spec.id).c_str())));
    g_variant_builder_add(&notification, "{sv}", "buttons", g_variant_builder_end(&buttons));
    auto reply = gio::call(bus, kShellNotifications, kShellPath, kShellNotifications, "AddNotification",
                           g_variant_new("(ss@a{sv})", identifier.c_str(), spec.id.c_str(),
                                         g_variant_builder_end(&notification)),
                           nullptr);
    if (!reply) return unexpected(std::move(reply.error()));
    return {};
  }

  // The toast id of the service's notification `id`, forgotten; none for a notification of someone else.
  std::optional<std::string> forget(guint32 id) {
    std::lock_guard lock(mutex);
    auto found = by_id.find(id);
    if (found == by_id.end()) return std::nullopt;
    std::string tag = std::move(found->second);
    by_id.erase(found);
    by_tag.erase(tag);
    return tag;
  }

  NotificationListener current_listener() {
    std::lock_guard lock(mutex);
    return listener;
  }
};

namespace {

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
  auto* shared = static_cast<DesktopNotifications::Shared*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  guint32 id = 0;
  const gchar* key = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &key);
  // Answered: the close that the service sends next is no dismissal by the user.
  auto tag = shared->forget(id);
  if (!tag) return;
  const std::string arguments = std::string_view(key) == kDefaultAction ? toast_launch_arguments(*tag) : key;
  NotificationListener listener = shared->current_listener();
  if (listener.activated) listener.activated(arguments);
}

void on_notification_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters, gpointer data) {
  auto* shared = static_cast<DesktopNotifications::Shared*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
  guint32 id = 0;
  guint32 reason = 0;
  g_variant_get(parameters, "(uu)", &id, &reason);
  auto tag = shared->forget(id);
  if (!tag || reason != kClosedByUser) return;
  NotificationListener listener = shared->current_listener();
  if (listener.dismissed) listener.dismissed(*tag);
}

}  // namespace

std::string notification_plain_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') continue;
    out += c;
  }
  return out;
}

DesktopNotifications::DesktopNotifications(std::string bus_address, std::string identifier)
    : shared_(std::make_shared<Shared>()) {
  shared_->bus_address = std::move(bus_address);
  shared_->identifier = std::move(identifier);
}

// The listening thread goes first: it calls the listener.
DesktopNotifications::~DesktopNotifications() { shared_->thread.reset(); }

PlatformResult<void> DesktopNotifications::show(const ToastSpec& spec) {
  std::lock_guard lock(shared_->mutex);
  auto bus = shared_->bus();
  if (!bus) return unexpected(std::move(bus.error()));
  // A shell that refuses it (it may not know the program's entry yet) leaves it to the notification service.
  if (shared_->shell_takes_clicks(*bus) && shared_->add_to_shell(*bus, spec)) {
    if (auto earlier = shared_->by_tag.find(spec.id); earlier != shared_->by_tag.end()) {
      (void)gio::call(*bus, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", earlier->second),
                      nullptr);
      shared_->by_id.erase(earlier->second);
      shared_->by_tag.erase(earlier);
    }
    shared_->with_shell.insert(spec.id);
    return {};
  }
  if (auto earlier = shared_->with_shell.find(spec.id); earlier != shared_->with_shell.end()) {
    (void)gio::call(*bus, kShellNotifications, kShellPath, kShellNotifications, "RemoveNotification",
                    g_variant_new("(ss)", shared_->identifier.c_str(), spec.id.c_str()), nullptr);
    shared_->with_shell.erase(earlier);
  }
  const bool markup = shared_->markup(*bus);

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "");
  for (const ToastAction& action : spec.actions) {
    g_variant_builder_add(&actions, "s", toast_button_arguments(spec.id, action.id).c_str());
    g_variant_builder_add(&actions, "s", notification_plain_text(action.label).c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(std::string(kAppUserModelId).c_str()));

  auto replaces = shared_->by_tag.find(spec.id);
  const guint32 replaces_id = replaces == shared_->by_tag.end() ? 0 : replaces->second;
  const std::string body = markup ? xml_escape(spec.body) : notification_plain_text(spec.body);
  auto reply = gio::call(*bus, kService, kPath, kInterface, "Notify",
                         g_variant_new("(susssasa{sv}i)", kAppName, replaces_id, "",
                                       notification_plain_text(spec.title).c_str(), body.c_str(), &actions, &hints,
                                       -1),
                         G_VARIANT_TYPE("(u)"));
  if (!reply) return unexpected(std::move(reply.error()));
  guint32 id = 0;
  g_variant_get(reply->get(), "(u)", &id);
  if (replaces_id != 0) shared_->by_id.erase(replaces_id);
  shared_->by_tag[spec.id] = id;
  shared_->by_id[id] = spec.id;
  return {};
}

PlatformResult<void> DesktopNotifications::remove(std::string_view id) {
  std::lock_guard lock(shared_->mutex);
  // The shell keeps notifications across the program's runs: one an earlier run showed there goes as well.
  const auto with_shell = shared_->with_shell.find(id);
  const bool shown_with_shell = with_shell != shared_->with_shell.end();
  if (shown_with_shell) shared_->with_shell.erase(with_shell);
  if (auto bus = shared_->bus(); shown_with_shell || (bus && shared_->shell_takes_clicks(*bus))) {
    if (!bus) return unexpected(std::move(bus.error()));
    auto reply = gio::call(*bus, kShellNotifications, kShellPath, kShellNotifications, "RemoveNotification",
                           g_variant_new("(ss)", shared_->identifier.c_str(), std::string(id).c_str()), nullptr);
    if (!reply) return unexpected(std::move(reply.error()));
    if (shown_with_shell) return {};
  }
  auto found = shared_->by_tag.find(std::string(id));
  if (found == shared_->by_tag.end()) return {};  // not shown by this run of the program, or already gone
  const guint32 server_id = found->second;
  shared_->by_tag.erase(found);
  shared_->by_id.erase(server_id);
  auto bus = shared_->bus();
  if (!bus) return unexpected(std::move(bus.error()));
  auto reply = gio::call(*bus, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", server_id),
                         nullptr);
  if (!reply) return unexpected(std::move(reply.error()));
  return {};
}

ClickRoute DesktopNotifications::click_route() {
  std::lock_guard lock(shared_->mutex);
  auto bus = shared_->bus();
  if (!bus) return ClickRoute{false, "no session bus"};
  if (shared_->shell_takes_clicks(*bus)) return ClickRoute{true, "the desktop's shell starts the program for them"};
  return ClickRoute{false, "the desktop's notification service cannot start the program"};
}

PlatformResult<void> DesktopNotifications::listen(NotificationListener listener) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->thread) return unexpected(PlatformError::unavailable("the notification listener"));
  shared_->listener = std::move(listener);
  Shared* shared = shared_.get();
  auto subscriptions = std::make_shared<std::vector<guint>>();
  auto thread = BusThread::start(
      "quv-toast-activator", shared->bus_address,
      [shared, subscriptions](GDBusConnection* connection) -> PlatformResult<void> {
        subscriptions->push_back(g_dbus_connection_signal_subscribe(connection, kService, kInterface, "ActionInvoked",
                                                                    kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                    &on_action_invoked, shared, nullptr));
        subscriptions->push_back(g_dbus_connection_signal_subscribe(
            connection, kService, kInterface, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &on_notification_closed, shared, nullptr));
        // Once the bus answers, it holds the match rules: no signal sent after the start slips past.
        (void)gio::call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer",
                        "Ping", nullptr, nullptr);
        return {};
      },
      [subscriptions](GDBusConnection* connection) {
        for (guint subscription : *subscriptions) g_dbus_connection_signal_unsubscribe(connection, subscription);
      });
  if (!thread) return unexpected(std::move(thread.error()));
  shared_->thread = std::move(*thread);
  return {};
}

}  // namespace quv::app::linux_platform
