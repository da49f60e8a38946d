// The program as a D-Bus-activatable application on a private bus: what reaches it by its name, whose clicks it
// takes, the notifications it then hands to a shell that can start it for a click, and the bus's service file
// that starts it.
#include "app/platform/linux/dbus_application.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>

#include "app/notifications/activator.hpp"
#include "app/platform/fake/fake_notification_center.hpp"
#include "app/platform/linux/desktop_notifications.hpp"
#include "app/tests/fake_notification_service.hpp"
#include "app/tests/fake_shell_notifications.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::linux_platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::FakeNotificationService;
using testing::FakeShellNotifications;
using testing::PrivateBus;
using testing::ShellNotification;
using namespace std::chrono_literals;

constexpr const char* kIdentifier = "com.example.QuvTest";
constexpr std::string_view kId = "0190f5d2-8b7a-7c3e-9f00-1234567890ab";

// The routes' calls, waited for across threads.
class Heard : public testing::HeardLines {
 public:
  ApplicationRoutes routes() {
    return ApplicationRoutes{[this] { add("activate"); },
                             [this](std::vector<std::string> links) {
                               std::string line = "open";
                               for (const std::string& link : links) line += " " + link;
                               add(line);
                             },
                             [this](std::string_view arguments) { add("click " + std::string(arguments)); }};
  }
};

// A call of org.freedesktop.Application on the program by its name, as another program on the bus makes it; the
// bus's error name when it fails.
std::optional<std::string> call(GDBusConnection* connection, const char* method, GVariant* parameters) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, kIdentifier, application_object_path(kIdentifier).c_str(),
                                                "org.freedesktop.Application", method, parameters, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return std::nullopt;
  }
  gchar* name = g_dbus_error_get_remote_error(error);
  std::string text = name != nullptr ? name : error->message;
  g_free(name);
  g_error_free(error);
  return text;
}

GVariant* action(const char* name, const char* target) {
  GVariantBuilder parameter;
  g_variant_builder_init(&parameter, G_VARIANT_TYPE("av"));
  if (target != nullptr) g_variant_builder_add(&parameter, "v", g_variant_new_string(target));
  return g_variant_new("(sava{sv})", name, &parameter, nullptr);
}

TEST(DBusApplication, ObjectPathsFollowTheIdentifier) {
  EXPECT_EQ(application_object_path("com.tallowby.quv.desktop"), "/com/tallowby/quv/desktop");
  EXPECT_EQ(application_object_path("org.example.my-app"), "/org/example/my_app");
}

TEST(DBusApplication, LaunchersAndLinksReachItFromAnyPeerAndClicksOnlyFromTheNotificationService) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeShellNotifications shell(bus.address());
  ASSERT_TRUE(shell.ok());
  Heard heard;
  DBusApplication application(kIdentifier, bus.address());
  ASSERT_TRUE(application.serve(heard.routes()));
  GDBusConnection* other = testing::connect_to(bus.address());
  ASSERT_NE(other, nullptr);

  EXPECT_EQ(call(other, "Activate", g_variant_new("(a{sv})", nullptr)), std::nullopt);
  GVariantBuilder links;
  g_variant_builder_init(&links, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&links, "s", "quv://auth/verify?token=t");
  EXPECT_EQ(call(other, "Open", g_variant_new("(asa{sv})", &links, nullptr)), std::nullopt);
  ShellNotification shown{kIdentifier, std::string(kId), "", "", "app.toast", "nid=" + std::string(kId), {}};
  EXPECT_EQ(shell.click(shown), std::nullopt);
  // Another program cannot answer a nudge in the user's name; an action the program has not is refused.
  EXPECT_EQ(call(other, "ActivateAction", action("toast", ("nid=" + std::string(kId) + "&a=yes").c_str())),
            "org.freedesktop.DBus.Error.AccessDenied");
  EXPECT_EQ(call(other, "ActivateAction", action("quit", nullptr)), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(call(other, "ActivateAction", action("toast", nullptr)), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_THAT(heard.wait(3), ElementsAre("activate", "open quv://auth/verify?token=t", "click nid=" + std::string(kId)));

  // One program holds the name; once it ends, the name is free again.
  {
    DBusApplication second(kIdentifier, bus.address());
    auto served = second.serve(Heard().routes());
    ASSERT_FALSE(served);
    EXPECT_THAT(served.error().message(), HasSubstr("the program's name on the session bus"));
  }
  g_object_unref(other);
}

ToastSpec spec() {
  return ToastSpec{std::string(kId), "N_gap", "Tea & cake\x01", "<b>Nothing</b> logged",
                   {{"yes", "Yes", true}, {"later", "Later", false}}};
}

TEST(DBusApplication, WhileItHoldsItsNameItsNotificationsGoToAShellThatCanStartItForAClick) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeNotificationService service(bus.address());
  ASSERT_TRUE(service.ok());
  FakeShellNotifications shell(bus.address());
  ASSERT_TRUE(shell.ok());
  DesktopNotifications center(bus.address(), kIdentifier);

  // Before the program holds its name the shell could not reach it: the notification service shows them.
  EXPECT_FALSE(center.click_route().starts_program);
  ASSERT_TRUE(center.show(spec()));
  ASSERT_TRUE(service.wait_shown(1));

  Heard heard;
  DBusApplication application(kIdentifier, bus.address());
  ASSERT_TRUE(application.serve(heard.routes()));
  const ClickRoute route = center.click_route();
  EXPECT_TRUE(route.starts_program) << route.how;
  ASSERT_TRUE(center.show(spec()));
  ASSERT_TRUE(shell.wait_shown(1));
  const ShellNotification shown = shell.shown().at(0);
  EXPECT_EQ(shown.app_id, kIdentifier);
  EXPECT_EQ(shown.id, kId);
  EXPECT_EQ(shown.title, "Tea & cake");
  EXPECT_EQ(shown.body, "<b>Nothing</b> logged") << "the shell shows the text as it is";
  EXPECT_EQ(shown.default_action, "app.toast");
  EXPECT_EQ(shown.default_target, "nid=" + std::string(kId));
  const std::string button = "nid=" + std::string(kId) + "&a=";
  EXPECT_THAT(shown.buttons, ElementsAre(ShellNotification::Button{"Yes", "app.toast", button + "yes"},
                                         ShellNotification::Button{"Later", "app.toast", button + "later"}));
  EXPECT_THAT(service.closed_by_request(), ElementsAre(service.shown().at(0).id))
      << "the one the notification service showed before gives way";

  // Its button comes back as the program's action.
  EXPECT_EQ(shell.click(shown, &shown.buttons[1]), std::nullopt);
  EXPECT_THAT(heard.wait(1), ElementsAre("click " + button + "later"));

  ASSERT_TRUE(center.remove(kId));
  // The shell keeps what an earlier run of the program showed: removing it reaches the shell too.
  constexpr std::string_view kEarlier = "0190f5d2-8b7a-7c3e-9f00-000000000001";
  ASSERT_TRUE(center.remove(kEarlier));
  EXPECT_THAT(shell.removed(), ElementsAre(kId, kEarlier));
  // A shell that does not know the program (yet) leaves it to the notification service.
  shell.refuse(true);
  ASSERT_TRUE(center.show(spec()));
  EXPECT_TRUE(service.wait_shown(2));
  EXPECT_EQ(shell.shown().size(), 1u);
}

// The bus splits Exec as a shell does: a path with blanks, quotes, dollars, backquotes or backslashes must come out
// whole, as the desktop entry writes it.
TEST(DBusApplication, TheServiceFilesExecQuotesAndEscapesTheProgramsPath) {
  const struct {
    std::string path;
    std::string exec;
  } cases[] = {
      {"/usr/bin/quv", "/usr/bin/quv -ToastActivated"},
      {"/home/ana/my apps/quv", "\"/home/ana/my apps/quv\" -ToastActivated"},
      {"/a$b\"c`d\\e/quv", "\"/a\\$b\\\"c\\`d\\\\e/quv\" -ToastActivated"},
      {"/opt/100%/quv", "\"/opt/100%/quv\" -ToastActivated"},
      {"/opt/it's/quv", "\"/opt/it's/quv\" -ToastActivated"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dbus_service_exec("\"" + c.path + "\" -ToastActivated"), c.exec) << c.path;
    // Split back as the bus splits it (its parser is GLib's shell parser), the path comes out whole.
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(c.exec.c_str(), nullptr, &argv, nullptr)) << c.path;
    EXPECT_EQ(g_strv_length(argv), 2u);
    EXPECT_EQ(std::string(argv[0]), c.path);
    g_strfreev(argv);
  }
}

TEST(DBusApplication, RegisteringTheActivatorWritesTheBussServiceFileThatStartsTheProgram) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("quv-dbus-service-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  DBusServiceRegistry registry(kIdentifier, home);
  auto center = std::make_shared<fake::FakeNotificationCenter>();
  Toasts toasts(center);
  log::Capture logs;
  register_toast_activator(toasts, [](ToastActivation) {}, registry);
  std::ifstream in(home / "dbus-1" / "services" / (std::string(kIdentifier) + ".service"));
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(text, "[D-BUS Service]\nName=" + std::string(kIdentifier) + "\nExec=" +
                      dbus_service_exec("\"" + program + "\" -ToastActivated") + "\n");
  EXPECT_TRUE(logs.records().empty()) << "nothing to warn about";
  EXPECT_TRUE(center->listening());
  EXPECT_EQ(registry.set_string("Software\\Classes\\Other", "", "x").error(), PlatformError::not_implemented());
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace quv::app::linux_platform
