// The desktop's notification service as the notification centre, against a stand-in service on a private bus; and
// a nudge of the stand-in QUV service shown there with its buttons and answered back to the QUV service.
#include "app/platform/linux/desktop_notifications.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/notifications/activation.hpp"
#include "app/notifications/activator.hpp"
#include "app/platform/fake/fake_notification_center.hpp"
#include "app/tests/fake_notification_service.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/net/api_client.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/session/token_provider.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::linux_platform {
namespace {

using ::testing::ElementsAre;
using testing::FakeNotificationService;
using testing::PrivateBus;
using namespace std::chrono_literals;

constexpr std::string_view kId = "0190f5d2-8b7a-7c3e-9f00-1234567890ab";

// What the centre reported, waited for across threads.
class Heard : public testing::HeardLines {
 public:
  NotificationListener listener() {
    return NotificationListener{[this](std::string_view arguments) { add("click " + std::string(arguments)); },
                                [this](std::string_view id) { add("closed " + std::string(id)); }};
  }
};

ToastSpec spec() {
  return ToastSpec{std::string(kId), "N_gap", "Tea & cake\x01", "<b>Nothing</b> logged & \"more\"",
                   {{"yes", "Yes", false}, {"other", "Other (speak)", true}}};
}

TEST(DesktopNotifications, ANotificationCarriesItsButtonsAsActionsAndTakesThePlaceOfItsOlderSelf) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeNotificationService service(bus.address());
  ASSERT_TRUE(service.ok());
  DesktopNotifications center(bus.address());
  ASSERT_TRUE(center.show(spec()));
  ASSERT_TRUE(center.show(spec()));
  const auto shown = service.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].app_name, "QUV");
  EXPECT_EQ(shown[0].replaces_id, 0u);
  EXPECT_EQ(shown[1].replaces_id, shown[0].id);
  EXPECT_EQ(shown[0].summary, "Tea & cake");  // the summary is plain text
  EXPECT_EQ(shown[0].body, "&lt;b&gt;Nothing&lt;/b&gt; logged &amp; &quot;more&quot;");
  EXPECT_THAT(shown[0].actions, ElementsAre("default", "", "nid=" + std::string(kId) + "&a=yes", "Yes",
                                            "nid=" + std::string(kId) + "&a=other", "Other (speak)"));
  EXPECT_EQ(shown[0].desktop_entry, "com.tallowby.quv.desktop");

  ASSERT_TRUE(center.remove(kId));
  EXPECT_THAT(service.closed_by_request(), ElementsAre(shown[0].id));
  ASSERT_TRUE(center.remove(kId));  // nothing shown under it any more: the service is not asked
  EXPECT_EQ(service.closed_by_request().size(), 1u);
}

TEST(DesktopNotifications, WithoutMarkupTheBodyIsSentAsItIs) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeNotificationService service(bus.address(), false);
  ASSERT_TRUE(service.ok());
  DesktopNotifications center(bus.address());
  ASSERT_TRUE(center.show(spec()));
  EXPECT_EQ(service.shown().at(0).body, "<b>Nothing</b> logged & \"more\"");
}

TEST(DesktopNotifications, ClicksAndTheUsersClosingAreHeardForItsOwnNotificationsOnly) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeNotificationService service(bus.address());
  ASSERT_TRUE(service.ok());
  DesktopNotifications center(bus.address());
  Heard heard;
  ASSERT_TRUE(center.listen(heard.listener()));
  const std::string other_id = "0190f5d2-8b7a-7c3e-9f00-0000000000ff";
  ASSERT_TRUE(center.show(spec()));
  ToastSpec second = spec();
  second.id = other_id;
  ASSERT_TRUE(center.show(second));
  ToastSpec third = spec();
  third.id = "third";
  ASSERT_TRUE(center.show(third));
  const auto shown = service.shown();
  service.invoke(999, "default");                                   // someone else's notification
  service.invoke(shown[0].id, "nid=" + std::string(kId) + "&a=yes");  // a button
  service.close(shown[0].id, 2);  // the close after an action is no dismissal
  service.invoke(shown[1].id, "default");  // the body
  service.close(shown[2].id, 1);  // timed out
  service.close(999, 2);
  ToastSpec fourth = spec();
  fourth.id = "fourth";
  ASSERT_TRUE(center.show(fourth));
  service.close(service.shown().back().id, 2);  // closed by the user
  EXPECT_THAT(heard.wait(3), ElementsAre("click nid=" + std::string(kId) + "&a=yes", "click nid=" + other_id,
                                         "closed fourth"));
}

TEST(DesktopNotifications, WithoutAServiceShowingFailsWithTheBussReason) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  DesktopNotifications center(bus.address());
  auto shown = center.show(spec());
  ASSERT_FALSE(shown);
  EXPECT_THAT(shown.error().message(), ::testing::HasSubstr("unavailable: Notify"));
}

// A nudge of the QUV stand-in service, as its live feed carries it, on the desktop's notification service; a button
// pressed there is answered back to the QUV service, after one session refresh for a 401.
TEST(DesktopNotifications, ANudgeFromTheServiceIsShownWithItsButtonsAndAnsweredBack) {
  PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  FakeNotificationService desktop(bus.address());
  ASSERT_TRUE(desktop.ok());
  quv::testing::StandIn service;
  auto runtime = std::make_shared<sync::Runtime>();
  auto vault = std::make_shared<quv::test::FakeVault>();
  auto client = *host::ServiceClient::create("1.1.1", service.base_url(), vault, *runtime);
  auto tokens = std::make_shared<host::HostTokenProvider>(client);
  auto signed_in = host::read_auth_tokens(service.sign_in().answer.dump());
  ASSERT_TRUE(signed_in);
  quv::test::block_on(*runtime, client->session().load_session());
  ASSERT_TRUE(quv::test::block_on(*runtime, client->session().save_session(*signed_in, client->now_ms(), std::nullopt)));

  auto toasts = std::make_shared<Toasts>(std::make_shared<DesktopNotifications>(bus.address()));
  std::vector<std::string> windows;
  std::mutex windows_mutex;
  DesktopActions actions;
  actions.open_quick_log_window = [&] {
    std::lock_guard lock(windows_mutex);
    windows.push_back("quick-log");
  };
  auto nudges = std::make_shared<NudgesState>(toasts, actions, host::ApiClient::create(tokens, service.base_url(), "1.1.1"),
                                              tokens, runtime);
  auto slots = std::make_shared<ActivationSlots>();
  *slots->nudges.lock() = nudges;
  fake::FakeActivatorRegistry registry;
  register_toast_activator(*toasts, activation_handler(slots), registry);

  const json::Value made = service.control("POST", "/nudges", R"({"nudge":{"title":"Tea & cake?"}})").json();
  const std::string id = made["nudge"]["id"].get<std::string>();
  live_message_hook(*nudges, {}, json::to_text(json::Value{{"type", "nudge"}, {"nudge", made["nudge"]}}));
  ASSERT_TRUE(desktop.wait_shown(1));
  const auto shown = desktop.shown().at(0);
  EXPECT_EQ(shown.summary, "Tea & cake?");
  EXPECT_THAT(shown.actions, ElementsAre("default", "", "nid=" + id + "&a=switched", "Switched task",
                                         "nid=" + id + "&a=same", "Still the same"));

  service.script(R"({"match":{"path":"/v1/nudges/:id/answer"},"status":401,"times":1})");
  desktop.invoke(shown.id, "nid=" + id + "&a=switched");
  json::Value answers;
  for (int i = 0; i < 500; ++i) {
    answers = service.control("GET", "/nudges/answers").json()["answers"];
    if (!answers.empty()) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["action"], "switched");
  EXPECT_EQ(service.requests("?path=/v1/auth/refresh").size(), 1u);
  EXPECT_EQ(service.requests("?path=/v1/nudges/" + id + "/answer").size(), 2u);
  std::lock_guard lock(windows_mutex);
  EXPECT_THAT(windows, ElementsAre("quick-log"));
}

}  // namespace
}  // namespace quv::app::linux_platform
