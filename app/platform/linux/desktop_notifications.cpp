#include "app/platform/linux/desktop_notifications.hpp"

#include <gio/gio.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/platform/linux/gio.hpp"
#include "quv-core/sync/thread.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "QUV";
constexpr const char* kDefaultAction = "default";
constexpr guint32 kClosedByUser = 2;

}  // namespace

PlatformResult<gio::Connection> open_connection(const std::string& address);

struct DesktopNotifications::Shared {
  std::string bus_address;
  std::mutex mutex;
  gio::Connection connection;
  std::optional<bool> body_markup;          // asked once
  std::map<std::string, guint32> by_tag;   // the service's id of each shown toast id
  std::map<guint32, std::string> by_id;    // and back
  NotificationListener listener;
  // The listening thread.
  GMainLoop* loop = nullptr;
  std::optional<sync::NamedThread> thread;

  PlatformResult<GDBusConnection*> bus() {
    if (connection) return connection.get();
    auto opened = open_connection(bus_address);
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

using Shared = DesktopNotifications::Shared;

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
  auto* shared = static_cast<Shared*>(data);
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
  auto* shared = static_cast<Shared*>(data);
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

// The session bus, or the bus at `address` when it is not empty.
PlatformResult<gio::Connection> open_connection(const std::string& address) {
  if (!address.empty()) return gio::connect_bus(address);
  gio::Error error;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
  if (session == nullptr) return unexpected(gio::platform_error("the session bus", error));
  return gio::Connection(session);
}

std::string notification_plain_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') continue;
    out += c;
  }
  return out;
}

DesktopNotifications::DesktopNotifications(std::string bus_address) : shared_(std::make_shared<Shared>()) {
  shared_->bus_address = std::move(bus_address);
}

DesktopNotifications::~DesktopNotifications() {
  GMainLoop* loop = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    loop = shared_->loop;
  }
  if (loop != nullptr) g_main_loop_quit(loop);
  if (shared_->thread) shared_->thread->join();
}

PlatformResult<void> DesktopNotifications::show(const ToastSpec& spec) {
  std::lock_guard lock(shared_->mutex);
  auto bus = shared_->bus();
  if (!bus) return unexpected(std::move(bus.error()));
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

PlatformResult<void> DesktopNotifications::listen(NotificationListener listener) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->thread) return unexpected(PlatformError::unavailable("the notification listener"));
    shared_->listener = std::move(listener);
  }
  // The thread reports whether it subscribed; the caller waits for that.
  struct Start {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<PlatformResult<void>> result;
  };
  auto start = std::make_shared<Start>();
  auto report = [start](PlatformResult<void> result) {
    std::lock_guard lock(start->mutex);
    start->result = std::move(result);
    start->done.notify_all();
  };
  Shared* shared = shared_.get();
  auto thread = sync::spawn_named("quv-toast-activator", [shared, report] {
    // Signals are dispatched to the context that is the thread's default when they are subscribed.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    gio::Connection connection;
    {
      auto opened = open_connection(shared->bus_address);
      if (!opened) {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        report(unexpected(std::move(opened.error())));
        return;
      }
      connection = std::move(*opened);
    }
    const guint invoked = g_dbus_connection_signal_subscribe(connection.get(), kService, kInterface, "ActionInvoked",
                                                             kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             &on_action_invoked, shared, nullptr);
    const guint closed = g_dbus_connection_signal_subscribe(connection.get(), kService, kInterface,
                                                            "NotificationClosed", kPath, nullptr,
                                                            G_DBUS_SIGNAL_FLAGS_NONE, &on_notification_closed, shared,
                                                            nullptr);
    // Once the bus answers, it holds the match rules: no signal sent after the report slips past.
    (void)gio::call(connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer",
                    "Ping", nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    {
      std::lock_guard lock(shared->mutex);
      shared->loop = loop;
    }
    report({});
    g_main_loop_run(loop);
    g_dbus_connection_signal_unsubscribe(connection.get(), invoked);
    g_dbus_connection_signal_unsubscribe(connection.get(), closed);
    connection.reset();
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  });
  if (!thread) return unexpected(PlatformError::unavailable("the notification listener"));
  shared_->thread = std::move(*thread);
  std::unique_lock lock(start->mutex);
  start->done.wait(lock, [&] { return start->result.has_value(); });
  return std::move(*start->result);
}

}  // namespace quv::app::linux_platform
