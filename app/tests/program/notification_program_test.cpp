// The real program's notifications on the desktop's notification service of its session bus: the demo
// notification of "--demo-notification" with its buttons, and a button of it that is only logged; a nudge that the
// service pushes on its live feed, and the answer its button sends back.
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
  continue_with_google(keyboard);
  // The browser's round and the later start that hands its link over take a while on a loaded machine.
  ASSERT_TRUE(eventually([&] { return signed_in_at(service, "code_verifier"); }, milliseconds(60'000)))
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
  ASSERT_TRUE(desktop.wait_shown(1, std::chrono::seconds(20))) << program.output();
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

}  // namespace
}  // namespace quv::app::program
