#include "app/platform/linux/logind_session.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "app/platform/linux/gio.hpp"
#include "app/platform/linux/screen_saver.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr log::Logger kLogindSessionLog{kSessionLogTarget};

using gio::Variant;

PlatformResult<Variant> call(GDBusConnection* connection, const char* path, const char* interface, const char* method,
                             GVariant* parameters, const char* reply_type) {
  return gio::call(connection, kLogin, path, interface, method, parameters, G_VARIANT_TYPE(reply_type));
}

// The object path of this process's login session.
PlatformResult<std::string> session_path(GDBusConnection* connection) {
  auto reply = call(connection, kManagerPath, kManager, "GetSessionByPID",
                    g_variant_new("(u)", static_cast<guint32>(::getpid())), "(o)");
  if (!reply) reply = call(connection, kManagerPath, kManager, "GetSession", g_variant_new("(s)", "auto"), "(o)");
  if (!reply) return unexpected(std::move(reply.error()));
  const char* path = nullptr;
  g_variant_get(reply->get(), "(&o)", &path);
  return std::string(path);
}

std::optional<bool> locked_hint(GDBusConnection* connection, const std::string& path) {
  auto value = gio::property(connection, kLogin, path.c_str(), kSession, "LockedHint");
  if (!value || !g_variant_is_of_type(value->get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
  return g_variant_get_boolean(value->get()) != 0;
}

struct Handlers {
  const std::function<void(OsSessionMessage)>* deliver;
};

void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean starting = FALSE;
  g_variant_get(parameters, "(b)", &starting);
  (*static_cast<Handlers*>(data)->deliver)(starting ? OsSessionMessage::Suspend : OsSessionMessage::ResumeSuspend);
}

void on_session_properties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  const char* interface = nullptr;
  GVariant* changed_raw = nullptr;
  GVariant* invalidated_raw = nullptr;
  g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed_raw, &invalidated_raw);
  Variant changed(changed_raw);
  Variant invalidated(invalidated_raw);
  if (g_strcmp0(interface, kSession) != 0) return;
  gboolean locked = FALSE;
  if (g_variant_lookup(changed.get(), "LockedHint", "b", &locked)) {
    (*static_cast<Handlers*>(data)->deliver)(locked ? OsSessionMessage::Lock : OsSessionMessage::Unlock);
  }
}

}  // namespace

bool LogindSessionNotifications::initially_locked() {
  if (auto connection = gio::connect_bus(bus_address_)) {
    if (auto path = session_path(connection->get()); path && locked_hint(connection->get(), *path).value_or(false)) {
      return true;
    }
  }
  auto session = gio::connect_bus(session_bus_address_, G_BUS_TYPE_SESSION);
  return session && screen_saver::any_active(session->get());
}

void LogindSessionNotifications::run(const std::function<void(bool)>& started,
                                     const std::function<void(OsSessionMessage)>& deliver) {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  auto finish = [this] {
    std::lock_guard lock(mutex_);
    loop_ = nullptr;
    running_ = false;
    finished_.notify_all();
  };
  // Signals are dispatched to the context that is the thread's default when they are subscribed.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto bus = gio::connect_bus(bus_address_);
  if (!bus) kLogindSessionLog.warn("logind: {}", bus.error().message());
  auto session_bus = gio::connect_bus(session_bus_address_, G_BUS_TYPE_SESSION);
  if (!session_bus) kLogindSessionLog.warn("screen savers: {}", session_bus.error().message());
  if (!bus && !session_bus) {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    finish();
    started(false);
    return;
  }
  gio::Connection connection = bus ? std::move(*bus) : nullptr;
  Handlers handlers{&deliver};
  guint sleep_subscription = 0;
  guint lock_subscription = 0;
  if (connection) {
    sleep_subscription = g_dbus_connection_signal_subscribe(connection.get(), kLogin, kManager, "PrepareForSleep",
                                                            kManagerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            &on_prepare_for_sleep, &handlers, nullptr);
    if (auto path = session_path(connection.get())) {
      lock_subscription = g_dbus_connection_signal_subscribe(
          connection.get(), kLogin, kProperties, "PropertiesChanged", path->c_str(), kSession,
          G_DBUS_SIGNAL_FLAGS_NONE, &on_session_properties, &handlers, nullptr);
    } else {
      kLogindSessionLog.warn("logind: no session to watch for the lock: {}", path.error().message());
    }
  }
  std::optional<screen_saver::Subscription> screen_savers;
  if (session_bus) {
    screen_savers.emplace(session_bus->get(), [&deliver](bool active) {
      deliver(active ? OsSessionMessage::Lock : OsSessionMessage::Unlock);
    });
  }

  // A round trip through each bus: once it answers, the bus has taken the subscriptions' match rules, so no report
  // sent after `started` can slip past.
  for (GDBusConnection* each : {connection.get(), session_bus ? session_bus->get() : nullptr}) {
    if (each == nullptr) continue;
    (void)gio::call(each, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping",
                    nullptr, nullptr);
  }

  GMainLoop* loop = g_main_loop_new(context, FALSE);
  bool run_loop = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      loop_ = loop;
      run_loop = true;
    }
  }
  started(lock_subscription != 0 || screen_savers.has_value());
  if (run_loop) g_main_loop_run(loop);

  if (sleep_subscription != 0) g_dbus_connection_signal_unsubscribe(connection.get(), sleep_subscription);
  if (lock_subscription != 0) g_dbus_connection_signal_unsubscribe(connection.get(), lock_subscription);
  screen_savers.reset();
  connection.reset();
  if (session_bus) session_bus->reset();
  // Let the unsubscriptions' notifications run before the context goes.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_loop_unref(loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  finish();
}

void LogindSessionNotifications::stop() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  if (loop_ != nullptr) g_main_loop_quit(static_cast<GMainLoop*>(loop_));
  finished_.wait(lock, [&] { return !running_; });
}

}  // namespace quv::app::linux_platform
