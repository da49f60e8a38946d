// The logind reader against a stand-in login manager on a private bus.
#include "app/platform/linux/logind_session.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>

#include "app/tests/dbus_fixture.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::linux_platform {
namespace {

using testing::PrivateBus;

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <signal name="PrepareForSleep"><arg type="b"/></signal>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <property name="LockedHint" type="b" access="read"/>
  </interface>
</node>)";

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_31";

// Answers the manager's session look-ups (unless told not to) and the session's LockedHint.
class FakeLogind {
 public:
  FakeLogind(const std::string& address, bool locked, bool knows_session)
      : locked_(locked),
        knows_session_(knows_session),
        service_(address, "org.freedesktop.login1", kIntrospection,
                 [this](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                   static const GDBusInterfaceVTable vtable = {&FakeLogind::on_call, &FakeLogind::on_get, nullptr,
                                                               {}};
                   g_dbus_connection_register_object(connection, "/org/freedesktop/login1", interfaces[0], &vtable,
                                                     this, nullptr, nullptr);
                   g_dbus_connection_register_object(connection, kSessionPath, interfaces[1], &vtable, this, nullptr,
                                                     nullptr);
                 }) {}
  bool ok() const { return service_.ok(); }

  void set_locked(bool locked) {
    locked_ = locked;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
    g_dbus_connection_emit_signal(service_.connection(), nullptr, kSessionPath, "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr),
                                  nullptr);
    g_dbus_connection_flush_sync(service_.connection(), nullptr, nullptr);
  }
  void prepare_for_sleep(bool starting) {
    g_dbus_connection_emit_signal(service_.connection(), nullptr, "/org/freedesktop/login1",
                                  "org.freedesktop.login1.Manager", "PrepareForSleep", g_variant_new("(b)", starting),
                                  nullptr);
    g_dbus_connection_flush_sync(service_.connection(), nullptr, nullptr);
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeLogind*>(data);
    if (!self->knows_session_) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSessionForPID", "none");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
  }
  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                          gpointer data) {
    return g_variant_new_boolean(static_cast<FakeLogind*>(data)->locked_.load());
  }

  std::atomic<bool> locked_;
  bool knows_session_;
  testing::FakeService service_;
};

std::string screen_saver_introspection(const std::string& name) {
  return R"(<node><interface name=")" + name + R"(">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface></node>)";
}

// A screen saver on the session bus: by default MATE's, which locks without telling logind.
class FakeScreenSaver {
 public:
  FakeScreenSaver(const std::string& address, bool active, std::string name = "org.mate.ScreenSaver")
      : active_(active),
        name_(std::move(name)),
        // Appended: GCC 12 at -O3 takes `"/" + std::string(...)` for an overlapping copy, a false alarm.
        path_(std::string("/").append(
            std::string(name_).replace(name_.find('.'), 1, "/").replace(name_.rfind('.'), 1, "/"))),
        introspection_(screen_saver_introspection(name_)),
        service_(address, name_.c_str(), introspection_.c_str(),
                 [this](GDBusConnection* connection, GDBusInterfaceInfo* const* interfaces) {
                   static const GDBusInterfaceVTable vtable = {&FakeScreenSaver::on_call, nullptr, nullptr, {}};
                   g_dbus_connection_register_object(connection, path_.c_str(), interfaces[0], &vtable, this, nullptr,
                                                     nullptr);
                 }) {}
  bool ok() const { return service_.ok(); }

  void set_active(bool active) {
    active_ = active;
    emit(service_.connection(), active);
  }
  // The same signal from another program on the bus, which does not own the screen saver's name.
  void forge(GDBusConnection* other, bool active) { emit(other, active); }

 private:
  void emit(GDBusConnection* connection, bool active) {
    g_dbus_connection_emit_signal(connection, nullptr, path_.c_str(), name_.c_str(), "ActiveChanged",
                                  g_variant_new("(b)", active), nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer data) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(b)", static_cast<FakeScreenSaver*>(data)->active_.load()));
  }

  std::atomic<bool> active_;
  std::string name_;
  std::string path_;  // "/org/mate/ScreenSaver" for "org.mate.ScreenSaver"
  std::string introspection_;
  testing::FakeService service_;
};

// Runs the reader's loop on a thread and collects what it delivers. The private bus stands for both the system
// bus and the session bus.
class Reader {
 public:
  explicit Reader(const std::string& address) : Reader(address, address) {}
  Reader(const std::string& system_bus, const std::string& session_bus) : notifications_(system_bus, session_bus) {
    thread_ = std::thread([this] {
      notifications_.run(
          [this](bool registered) {
            std::lock_guard lock(mutex_);
            started_ = registered;
            changed_.notify_all();
          },
          [this](OsSessionMessage message) {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
            changed_.notify_all();
          });
    });
  }
  ~Reader() {
    notifications_.stop();
    thread_.join();
  }

  std::optional<bool> started() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.has_value(); });
    return started_;
  }
  std::optional<OsSessionMessage> next() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !messages_.empty(); })) return std::nullopt;
    OsSessionMessage message = messages_.front();
    messages_.pop_front();
    return message;
  }
  LogindSessionNotifications& notifications() { return notifications_; }

 private:
  LogindSessionNotifications notifications_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<bool> started_;
  std::deque<OsSessionMessage> messages_;
  std::thread thread_;
};

TEST(LogindSessionNotifications, TurnsLockedHintAndPrepareForSleepIntoReports) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeLogind logind(bus.address(), /*locked=*/true, /*knows_session=*/true);
  ASSERT_TRUE(logind.ok());

  EXPECT_TRUE(LogindSessionNotifications(bus.address(), bus.address()).initially_locked());
  Reader reader(bus.address());
  ASSERT_EQ(reader.started(), true);

  logind.set_locked(false);
  EXPECT_EQ(reader.next(), OsSessionMessage::Unlock);
  logind.set_locked(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Lock);
  logind.prepare_for_sleep(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Suspend);
  logind.prepare_for_sleep(false);
  EXPECT_EQ(reader.next(), OsSessionMessage::ResumeSuspend);
}

TEST(LogindSessionNotifications, WithoutALoginSessionTheLockComesFromTheScreenSaver) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeLogind logind(bus.address(), /*locked=*/true, /*knows_session=*/false);
  ASSERT_TRUE(logind.ok());

  EXPECT_FALSE(LogindSessionNotifications(bus.address(), bus.address()).initially_locked());
  FakeScreenSaver screen_saver(bus.address(), /*active=*/true);
  ASSERT_TRUE(screen_saver.ok());
  EXPECT_TRUE(LogindSessionNotifications(bus.address(), bus.address()).initially_locked());

  Reader reader(bus.address());
  ASSERT_EQ(reader.started(), true);  // the screen saver is heard
  logind.set_locked(false);           // no login session: nothing arrives for it
  screen_saver.set_active(false);
  EXPECT_EQ(reader.next(), OsSessionMessage::Unlock);
  logind.prepare_for_sleep(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Suspend);
  screen_saver.set_active(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Lock);
}

// The freedesktop and xfce4-screensaver services say "active" also for a screen blanked without a lock: that is
// idle time, not a lock, at start or later. A screen saver whose active state is its lock still is one.
TEST(LogindSessionNotifications, AScreenSaverThatOnlyBlanksIsNoLock) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeLogind logind(bus.address(), /*locked=*/false, /*knows_session=*/false);
  FakeScreenSaver freedesktop(bus.address(), /*active=*/true, "org.freedesktop.ScreenSaver");
  FakeScreenSaver xfce(bus.address(), /*active=*/true, "org.xfce.ScreenSaver");
  FakeScreenSaver mate(bus.address(), /*active=*/false);
  ASSERT_TRUE(logind.ok() && freedesktop.ok() && xfce.ok() && mate.ok());
  EXPECT_FALSE(LogindSessionNotifications(bus.address(), bus.address()).initially_locked());

  Reader reader(bus.address());
  ASSERT_EQ(reader.started(), true);
  freedesktop.set_active(false);
  xfce.set_active(false);
  freedesktop.set_active(true);
  xfce.set_active(true);
  // What came after the blanking services' signals is the first report.
  logind.prepare_for_sleep(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Suspend);
  mate.set_active(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Lock);
  EXPECT_TRUE(LogindSessionNotifications(bus.address(), bus.address()).initially_locked());
}

// Any program on the session bus may send a signal of the screen saver's interface; only its owner is heard.
TEST(LogindSessionNotifications, AScreenSaverSignalFromAnotherProgramIsNotHeard) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeLogind logind(bus.address(), /*locked=*/false, /*knows_session=*/true);
  FakeScreenSaver screen_saver(bus.address(), /*active=*/false);
  ASSERT_TRUE(logind.ok() && screen_saver.ok());
  Reader reader(bus.address());
  ASSERT_EQ(reader.started(), true);

  GDBusConnection* other = testing::connect_to(bus.address());
  ASSERT_NE(other, nullptr);
  screen_saver.forge(other, true);
  g_object_unref(other);
  // What came after the forged signal is the first report.
  logind.prepare_for_sleep(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Suspend);
  screen_saver.set_active(true);
  EXPECT_EQ(reader.next(), OsSessionMessage::Lock);
}

TEST(LogindSessionNotifications, NoBusMeansNoWatcherAndTheBusReasonIsLogged) {
  log::Capture capture;
  LogindSessionNotifications notifications("unix:path=/nonexistent/quv-test-bus",
                                           "unix:path=/nonexistent/quv-test-session-bus");
  EXPECT_FALSE(notifications.initially_locked());
  std::optional<bool> started;
  notifications.run([&](bool ok) { started = ok; }, [](OsSessionMessage) {});
  EXPECT_EQ(started, false);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, log::Level::Warn);
  // The operation and GLib's own reason, not only that something failed.
  EXPECT_THAT(records[0].message, ::testing::StartsWith("logind: unavailable: the bus: "));
  EXPECT_THAT(records[0].message, ::testing::HasSubstr("No such file or directory"));
  EXPECT_THAT(records[1].message, ::testing::StartsWith("screen savers: unavailable: the bus: "));
}

// With only the session bus, the screen savers still tell the lock; suspend and resume wait for logind.
TEST(LogindSessionNotifications, TheSessionBusAloneStillHearsTheScreenSaver) {
  PrivateBus session;
  ASSERT_TRUE(session.ok());
  FakeScreenSaver screen_saver(session.address(), /*active=*/false);
  ASSERT_TRUE(screen_saver.ok());
  log::Capture capture;
  {
    Reader reader("unix:path=/nonexistent/quv-test-bus", session.address());
    ASSERT_EQ(reader.started(), true);
    screen_saver.set_active(true);
    EXPECT_EQ(reader.next(), OsSessionMessage::Lock);
  }
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_THAT(capture.records()[0].message, ::testing::StartsWith("logind: "));
}

}  // namespace
}  // namespace quv::app::linux_platform
