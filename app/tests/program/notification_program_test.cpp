// The real program's notifications on the desktop's notification service of its session bus: the demo
// notification of "--demo-notification" with its buttons, and a button of it that is only logged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/tests/fake_notification_service.hpp"
#include "app/tests/program/program_fixture.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

using ::testing::ElementsAre;

TEST(NotificationProgramTest, TheDemoNotificationAppearsWithItsButtonsAndItsAnswersStayOnTheDesktop) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(bus, nullptr);
  quv::testing::StandIn service;
  Home home;
  app::testing::FakeNotificationService desktop(bus);
  ASSERT_TRUE(desktop.ok());
  Program program(home, service.base_url(), {"--autostart", "--demo-notification"});
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  ASSERT_TRUE(desktop.wait_shown(1, std::chrono::seconds(20))) << program.output();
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

}  // namespace
}  // namespace quv::app::program
