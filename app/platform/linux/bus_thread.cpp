#include "app/platform/linux/bus_thread.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "app/platform/linux/gio.hpp"
#include "quv-core/sync/thread.hpp"

namespace quv::app::linux_platform {

struct BusThread::State {
  std::mutex mutex;
  std::condition_variable started;
  std::optional<PlatformResult<void>> result;
  GMainLoop* loop = nullptr;  // held while it runs
  std::optional<sync::NamedThread> thread;
};

namespace {

// A connection of the thread's own, also to the session bus, so that closing it touches no one else's.
PlatformResult<gio::Connection> own_connection(const std::string& bus_address) {
  std::string address = bus_address;
  if (address.empty()) {
    gio::Error error;
    gchar* session = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
    if (session == nullptr) return unexpected(gio::platform_error("the session bus", error));
    address = session;
    g_free(session);
  }
  return gio::connect_bus(address);
}

}  // namespace

PlatformResult<std::unique_ptr<BusThread>> BusThread::start(std::string name, const std::string& bus_address, Open open,
                                                            Close close) {
  auto state = std::make_shared<State>();
  auto report = [state](PlatformResult<void> result) {
    std::lock_guard lock(state->mutex);
    state->result = std::move(result);
    state->started.notify_all();
  };
  auto thread = sync::spawn_named(std::move(name), [state, bus_address, open = std::move(open),
                                                    close = std::move(close), report] {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    auto connection = own_connection(bus_address);
    PlatformResult<void> opened = connection ? open(connection->get()) : unexpected(std::move(connection.error()));
    const bool running = opened.has_value();
    if (running) {
      std::lock_guard lock(state->mutex);
      state->loop = g_main_loop_ref(loop);
    }
    report(std::move(opened));
    if (running) {
      g_main_loop_run(loop);
      close(connection->get());
    }
    if (connection) g_dbus_connection_close_sync(connection->get(), nullptr, nullptr);
    connection = unexpected(PlatformError::unavailable("the bus"));
    // What the connection left queued for this context goes before the context.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  });
  if (!thread) return unexpected(PlatformError::unavailable("a thread for the bus"));
  {
    std::unique_lock lock(state->mutex);
    state->started.wait(lock, [&] { return state->result.has_value(); });
    if (!*state->result) {
      PlatformError error = state->result->error();
      lock.unlock();
      thread->join();
      return unexpected(std::move(error));
    }
    state->thread = std::move(*thread);
  }
  return std::unique_ptr<BusThread>(new BusThread(std::move(state)));
}

BusThread::BusThread(std::shared_ptr<State> state) : state_(std::move(state)) {}

BusThread::~BusThread() {
  GMainLoop* loop = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    loop = std::exchange(state_->loop, nullptr);
  }
  if (loop != nullptr) {
    // Asked through the loop's own context: a quit asked before the loop runs would be forgotten when it starts.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer data) {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        },
        loop, reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
    g_source_attach(quit, g_main_loop_get_context(loop));
    g_source_unref(quit);
  }
  if (state_->thread) state_->thread->join();
}

}  // namespace quv::app::linux_platform
