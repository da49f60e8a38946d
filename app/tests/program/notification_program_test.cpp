// The real program's notifications on the desktop's notification service of its session bus: the demo
// notification of "--demo-notification" with its buttons, and a button of it that is only logged; a nudge that the
// service pushes on its live feed, and the answer its button sends back; and on a desktop whose shell can start a
// program for a click, a click after the program ended that starts it and reaches it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/tests/fake_notification_service.hpp"
#include "app/tests/fake_shell_notifications.hpp"
#include "app/tests/program/program_fixture.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A session bus of the user's own, as a desktop session runs it: with the user's environment, it starts the
// programs whose service files are in the user's data folder ($XDG_DATA_HOME/dbus-1/services) or the system's.
class UserSessionBus {
 public:
  explicit UserSessionBus(const Home& home, const std::string& service_url)
      : address_("unix:path=" + (home.base() / "bus").string()) {
    const std::filesystem::path config = home.base() / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          << "<busconfig><type>session</type><listen>" << address_ << "</listen>"
                          << "<standard_session_servicedirs/>"
                          // A program started for a click on a loaded machine can take longer than the bus's
                          // usual 25 seconds to take its name.
                          << "<limit name=\"service_start_timeout\">120000</limit>"
                          << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    pid_ = spawn_process({"dbus-daemon", "--nofork", "--config-file=" + config.string()},
                         environment(home, service_url), home.base() / "bus.out", home.base() / "bus.err");
    if (pid_ > 0) {
      ready_ = eventually([&] {
        GDBusConnection* probe = app::testing::connect_to(address_);
        if (probe != nullptr) g_object_unref(probe);
        return probe != nullptr;
      });
    }
  }
  ~UserSessionBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  UserSessionBus(const UserSessionBus&) = delete;
  UserSessionBus& operator=(const UserSessionBus&) = delete;

  bool ok() const { return ready_; }
  const std::string& address() const { return address_; }

  // The environment of the user's programs on this bus: the home's, with the bus.
  std::vector<std::string> environment(const Home& home, const std::string& service_url) const {
    std::vector<std::string> env = home.environment(service_url);
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    return env;
  }

  // The process that holds `name` on this bus, if any.
  std::optional<pid_t> owner_of(const char* name) const {
    GDBusConnection* connection = app::testing::connect_to(address_);
    if (connection == nullptr) return std::nullopt;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(connection);
    if (reply == nullptr) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
  }

 private:
  std::string address_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST(NotificationProgramTest, TheDemoNotificationAppearsWithItsButtonsAndItsAnswersStayOnTheDesktop) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(bus, nullptr);
  quv::testing::StandIn service;
  Home home;
  app::testing::FakeNotificationService desktop(bus);
  ASSERT_TRUE(desktop.ok());
  Program program(home, service.base_url(), {"--autostart", "--demo-notification"});
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  ASSERT_TRUE(desktop.wait_shown(1, kHangLimit)) << program.output();
  const auto shown = desktop.shown().at(0);
  const std::string id = "00000000-0000-7000-8000-000000000001";
  EXPECT_EQ(shown.app_name, "QUV");
  EXPECT_EQ(shown.summary, "QUV test notification");
  EXPECT_EQ(shown.body, "Pick a button, close it, or click it. Nothing is sent.");
  EXPECT_THAT(shown.actions, ElementsAre("default", "", "nid=" + id + "&a=yes", "Yes", "nid=" + id + "&a=other",
                                         "Other (speak)", "nid=" + id + "&a=ignore", "Ignore"));
  EXPECT_TRUE(program.wait_for_output("test notification shown: true"));

  desktop.invoke(shown.id, "nid=" + id + "&a=other");
  EXPECT_TRUE(program.wait_for_output("test notification: button other")) << program.output();
  EXPECT_EQ(service.requests("?path_prefix=/v1/nudges").size(), 0u) << "nothing reaches the service";
  EXPECT_TRUE(program.running());
}

// Signed in, the program hears the service's live feed: a nudge pushed there appears on the desktop with its buttons,
// and the button the user presses reaches the service as the nudge's answer, after one session refresh, as the
// service refused the first try with a 401.
TEST(NotificationProgramTest, ANudgeOfTheLiveFeedAppearsWithItsButtonsAndTheButtonPressedAnswersTheService) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(bus, nullptr);
  quv::testing::StandIn service;
  Home home;
  install_stand_in_browser(home);
  app::testing::FakeNotificationService desktop(bus);
  ASSERT_TRUE(desktop.ok());
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  Keyboard keyboard;
  continue_with_google(keyboard, home);
  // The browser's round and the later start that hands its link over take a while on a loaded machine.
  ASSERT_TRUE(eventually([&] { return signed_in_at(service, "code_verifier"); }))
      << program.output();
  json::Value verify = service.requests("?path=/v1/auth/verify").at(0);
  auto sent = json::parse(verify["body"].get<std::string>());
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)["device"]["platform"], "windows") << "the one platform of a computer the service accepts";
  ASSERT_TRUE(eventually([&] { return service.control("GET", "/live/connections").json()["connections"].size() == 1; }))
      << program.output();

  service.script(R"({"match":{"path":"/v1/nudges/:id/answer"},"status":401,"times":1})");
  const json::Value made = service.control("POST", "/nudges", R"({"nudge":{"title":"Tea & cake?"}})").json();
  const std::string id = made["nudge"]["id"].get<std::string>();
  ASSERT_TRUE(desktop.wait_shown(1, kHangLimit)) << program.output();
  const auto shown = desktop.shown().at(0);
  EXPECT_EQ(shown.app_name, "QUV");
  EXPECT_EQ(shown.summary, "Tea & cake?");
  EXPECT_EQ(shown.body, "Nothing was logged for an hour.");
  EXPECT_THAT(shown.actions, ElementsAre("default", "", "nid=" + id + "&a=switched", "Switched task",
                                         "nid=" + id + "&a=same", "Still the same"));

  desktop.invoke(shown.id, "nid=" + id + "&a=switched");
  json::Value answers;
  ASSERT_TRUE(eventually([&] {
    answers = service.control("GET", "/nudges/answers").json()["answers"];
    return !answers.empty();
  })) << program.output();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["nudge_id"], id);
  EXPECT_EQ(answers[0]["action"], "switched");
  EXPECT_EQ(service.requests("?path=/v1/nudges/" + id + "/answer").size(), 2u);
  EXPECT_EQ(service.requests("?path=/v1/auth/refresh").size(), 1u);
  EXPECT_TRUE(program.running());
}

// On a desktop whose shell takes notifications that start their program for a click (org.gtk.Notifications), the
// program's notifications go there; a click after the program ended makes the session bus start it, by the
// service file it wrote, quietly, and the click reaches it. The start says once how clicks come back.
TEST(NotificationProgramTest, AClickAfterTheProgramEndedStartsItAndReachesIt) {
  quv::testing::StandIn service;
  Home home;
  UserSessionBus bus(home, service.base_url());
  ASSERT_TRUE(bus.ok());
  app::testing::FakeShellNotifications shell(bus.address());
  ASSERT_TRUE(shell.ok());
  TrayWatcher tray(bus.address().c_str());
  ASSERT_TRUE(tray.ok());
  home.extra_environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};

  std::optional<app::testing::ShellNotification> shown;
  {
    Program first(home, service.base_url(), {"--autostart", "--demo-notification"});
    ASSERT_TRUE(first.wait_for_output("QUV desktop started")) << first.output() << first.errors();
    EXPECT_THAT(first.output(),
                HasSubstr("a click on a notification starts the program when it does not run: the desktop's shell "
                          "starts the program for them"));
    EXPECT_THAT(first.output(), Not(HasSubstr("toast activator not registered")));
    ASSERT_TRUE(shell.wait_shown(1)) << first.output();
    shown = shell.shown().at(0);
    EXPECT_EQ(shown->app_id, kIdentifier);
    EXPECT_EQ(shown->title, "QUV test notification");
    ASSERT_EQ(shown->buttons.size(), 3u);
    EXPECT_EQ(shown->buttons[1].label, "Other (speak)");
    auto item = tray.wait_for_item(first.pid());
    ASSERT_TRUE(item);
    ASSERT_TRUE(tray.click(*item, "Quit QUV"));
    ASSERT_EQ(first.wait_exit(), 0) << first.output() << first.errors();
  }
  EXPECT_FALSE(bus.owner_of(kIdentifier)) << "nothing answers for the program now";

  // The click starts the program, quietly, and reaches it.
  EXPECT_EQ(shell.click(*shown, &shown->buttons[1]), std::nullopt);
  const std::optional<pid_t> started = bus.owner_of(kIdentifier);
  ASSERT_TRUE(started) << read_file(home.base() / "bus.err");
  // Should the test stop early, the program it had started goes too.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> ends_with_test(&*started, [](const pid_t* pid) {
    if (::kill(*pid, 0) == 0) ::kill(*pid, SIGKILL);
  });
  const std::filesystem::path log = home.data_dir() / "logs" / (std::string(kIdentifier) + ".log");
  EXPECT_TRUE(eventually([&] { return read_file(log).find("test notification: button other") != std::string::npos; }))
      << read_file(log);
  EXPECT_FALSE(window_shown("QUV")) << "started for a click, the program shows no window of its own";
  // A click on the body of the same notification brings the main window.
  EXPECT_EQ(shell.click(*shown), std::nullopt);
  EXPECT_TRUE(eventually([] { return window_shown("QUV"); })) << read_file(log);

  auto item = tray.wait_for_item(*started);
  ASSERT_TRUE(item);
  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_TRUE(eventually([&] { return ::kill(*started, 0) != 0; })) << "the started program quits from its tray";
}

}  // namespace
}  // namespace quv::app::program
