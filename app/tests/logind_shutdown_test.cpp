// The shutdown watch against a stand-in login manager on a private bus: the delay lock it holds and the
// announcement it passes on.
#include "app/platform/linux/logind_shutdown.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/tests/dbus_fixture.hpp"

namespace quv::app::linux_platform {
namespace {

constexpr const char* kShutdownLogindIntrospection = R"(
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="h" direction="out"/>
    </method>
    <signal name="PrepareForShutdown"><arg type="b"/></signal>
  </interface>
</node>)";

// Hands out the write end of a pipe as the lock, as logind hands out its FIFO's: the lock is held while any copy of
// it is open, which the read end tells.
class FakeShutdownLogind {
 public:
  explicit FakeShutdownLogind(const std::string& address)
      : service_(address, "org.freedesktop.login1", kShutdownLogindIntrospection,
                 [this](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                   static const GDBusInterfaceVTable vtable = {&FakeShutdownLogind::on_call, nullptr, nullptr, {}};
                   g_dbus_connection_register_object(connection, "/org/freedesktop/login1", interfaces[0], &vtable,
                                                     this, nullptr, nullptr);
                 }) {}
  ~FakeShutdownLogind() {
    if (read_end_ >= 0) ::close(read_end_);
  }
  bool ok() const { return service_.ok(); }

  // What the lock was asked for: "what who why mode".
  std::string asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  // Whether a lock was handed out and is still held somewhere.
  bool lock_held() const {
    if (read_end_ < 0) return false;
    pollfd ready{read_end_, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 0;
  }
  void prepare_for_shutdown(bool starting) {
    g_dbus_connection_emit_signal(service_.connection(), nullptr, "/org/freedesktop/login1",
                                  "org.freedesktop.login1.Manager", "PrepareForShutdown",
                                  g_variant_new("(b)", starting), nullptr);
    g_dbus_connection_flush_sync(service_.connection(), nullptr, nullptr);
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeShutdownLogind*>(data);
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
    {
      std::lock_guard lock(self->mutex_);
      self->asked_ = std::string(what) + " " + who + " " + why + " " + mode;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "no pipe");
      return;
    }
    self->read_end_ = ends[0];
    GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), descriptors);
    g_object_unref(descriptors);
  }

  std::mutex mutex_;
  std::string asked_;
  std::atomic<int> read_end_{-1};
  testing::FakeService service_;
};

TEST(LogindShutdownWatch, HoldsTheShutdownBackAndPassesItsAnnouncementOn) {
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeShutdownLogind logind(bus.address());
  ASSERT_TRUE(logind.ok());
  std::atomic<int> announced{0};
  {
    auto watch = LogindShutdownWatch::start([&] { ++announced; }, bus.address());
    ASSERT_TRUE(watch) << watch.error().message();
    EXPECT_EQ(logind.asked(), "shutdown QUV Storing the activity it tracked delay");
    EXPECT_TRUE(logind.lock_held());

    logind.prepare_for_shutdown(false);  // a shutdown called off: nothing to do
    logind.prepare_for_shutdown(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (announced.load() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(announced.load(), 1);
    EXPECT_TRUE(logind.lock_held()) << "held until the program ends";
  }
  EXPECT_FALSE(logind.lock_held()) << "released with the watch";
}

TEST(LogindShutdownWatch, WithoutLogindThereIsNoWatchAndTheReasonIsGiven) {
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  auto watch = LogindShutdownWatch::start([] {}, bus.address());
  ASSERT_FALSE(watch);
  EXPECT_NE(watch.error().message().find("logind's shutdown lock"), std::string::npos) << watch.error().message();
}

}  // namespace
}  // namespace quv::app::linux_platform
