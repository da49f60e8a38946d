#include "app/platform/linux/logind_shutdown.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "app/platform/linux/gio.hpp"

namespace quv::app::linux_platform {

namespace {

constexpr const char* kShutdownLogind = "org.freedesktop.login1";
constexpr const char* kShutdownManagerPath = "/org/freedesktop/login1";
constexpr const char* kShutdownManager = "org.freedesktop.login1.Manager";

}  // namespace

struct LogindShutdownWatch::State {
  std::function<void()> shutting_down;
  guint subscription = 0;
  int lock = -1;  // the delay lock's descriptor: closing it lets the shutdown go on
};

namespace {

void on_prepare_for_shutdown(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean starting = FALSE;
  g_variant_get(parameters, "(b)", &starting);
  if (starting) static_cast<LogindShutdownWatch::State*>(data)->shutting_down();
}

// logind's delay lock on shutdown, as a descriptor of this process's own (close-on-exec, as GIO receives it).
PlatformResult<int> take_delay_lock(GDBusConnection* bus) {
  GUnixFDList* descriptors = nullptr;
  gio::Error error;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, kShutdownLogind, kShutdownManagerPath, kShutdownManager, "Inhibit",
      g_variant_new("(ssss)", "shutdown", "QUV", "Storing the activity it tracked", "delay"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, gio::kCallTimeoutMs, nullptr, &descriptors, nullptr, error.out());
  if (reply == nullptr) return unexpected(gio::platform_error("logind's shutdown lock", error));
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  const int lock = descriptors != nullptr ? g_unix_fd_list_get(descriptors, index, error.out()) : -1;
  if (descriptors != nullptr) g_object_unref(descriptors);
  if (lock < 0) return unexpected(gio::platform_error("logind's shutdown lock", error));
  return lock;
}

}  // namespace

PlatformResult<std::unique_ptr<LogindShutdownWatch>> LogindShutdownWatch::start(std::function<void()> shutting_down,
                                                                                std::string bus_address) {
  if (bus_address.empty()) {
    gio::Error error;
    gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, error.out());
    if (system == nullptr) return unexpected(gio::platform_error("the system bus", error));
    bus_address = system;
    g_free(system);
  }
  auto state = std::make_shared<State>();
  state->shutting_down = std::move(shutting_down);
  auto thread = BusThread::start(
      "quv-shutdown", bus_address,
      [state](GDBusConnection* bus) -> PlatformResult<void> {
        auto lock = take_delay_lock(bus);
        if (!lock) return unexpected(std::move(lock.error()));
        state->lock = *lock;
        state->subscription = g_dbus_connection_signal_subscribe(
            bus, kShutdownLogind, kShutdownManager, "PrepareForShutdown", kShutdownManagerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &on_prepare_for_shutdown, state.get(), nullptr);
        return {};
      },
      [state](GDBusConnection* bus) { g_dbus_connection_signal_unsubscribe(bus, state->subscription); });
  if (!thread) return unexpected(std::move(thread.error()));
  return std::unique_ptr<LogindShutdownWatch>(new LogindShutdownWatch(std::move(state), std::move(*thread)));
}

LogindShutdownWatch::LogindShutdownWatch(std::shared_ptr<State> state, std::unique_ptr<BusThread> thread)
    : state_(std::move(state)), thread_(std::move(thread)) {}

LogindShutdownWatch::~LogindShutdownWatch() {
  thread_.reset();
  if (state_->lock >= 0) ::close(state_->lock);
}

}  // namespace quv::app::linux_platform
