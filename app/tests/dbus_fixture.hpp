// A private message bus for tests, started with dbus-daemon and stopped with the fixture, a helper that runs
// GLib services on a thread of their own, and a stand-in service built on both.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/linux/gio.hpp"

namespace quv::app::testing {

class PrivateBus {
 public:
  PrivateBus() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (out == nullptr) return;
    char line[1024];
    if (std::fgets(line, sizeof line, out) != nullptr) address_ = trim(line);
    if (std::fgets(line, sizeof line, out) != nullptr) pid_ = std::stoi(trim(line));
    ::pclose(out);
  }
  ~PrivateBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  bool ok() const { return !address_.empty() && pid_ > 0; }
  const std::string& address() const { return address_; }

 private:
  static std::string trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  std::string address_;
  pid_t pid_ = 0;
};

// Runs a GLib main loop on its own thread; `setup` runs there first with the loop's context as the default.
class LoopThread {
 public:
  explicit LoopThread(std::function<void()> setup) {
    thread_ = std::thread([this, setup = std::move(setup)] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      setup();
      {
        std::lock_guard lock(mutex_);
        loop_ = g_main_loop_new(context, FALSE);
        ready_.notify_all();
      }
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return loop_ != nullptr; });
  }
  ~LoopThread() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

// Lines that callbacks report from other threads, waited for.
class HeardLines {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    changed_.notify_all();
  }
  // The lines once `count` have come, or those that came within a few seconds.
  std::vector<std::string> wait(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return lines_.size() >= count; });
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

inline GDBusConnection* connect_to(const std::string& address) {
  auto bus = linux_platform::gio::connect_bus(address);
  return bus ? bus->release() : nullptr;
}

inline bool request_name(GDBusConnection* connection, const char* name) {
  auto reply = linux_platform::gio::call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 0u),
                                         G_VARIANT_TYPE("(u)"));
  if (!reply) return false;
  guint32 result = 0;
  g_variant_get(reply->get(), "(u)", &result);
  return result == 1;  // primary owner
}

// A stand-in service on the bus at `address`, served from a loop thread of its own. `register_objects` runs on
// that thread with the interfaces of `introspection`, in document order, before the service asks for `name`.
// Declare it after the state its handlers read, so that it starts after that state and stops before it.
class FakeService {
 public:
  using Registrar = std::function<void(GDBusConnection*, GDBusInterfaceInfo* const* interfaces)>;

  FakeService(const std::string& address, const char* name, const char* introspection, Registrar register_objects) {
    loop_ = std::make_unique<LoopThread>([this, address, name, introspection, &register_objects] {
      connection_ = connect_to(address);
      if (connection_ == nullptr) return;
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
      register_objects(connection_, node->interfaces);
      g_dbus_node_info_unref(node);
      owned_ = request_name(connection_, name);
    });
  }
  ~FakeService() {
    loop_.reset();
    if (connection_ != nullptr) g_object_unref(connection_);
  }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // Connected and the owner of its name.
  bool ok() const { return connection_ != nullptr && owned_; }
  GDBusConnection* connection() const { return connection_; }

 private:
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
  std::unique_ptr<LoopThread> loop_;
};

}  // namespace quv::app::testing
