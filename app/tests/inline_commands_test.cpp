// The commands the dispatchers answer themselves, and the adapters over the tracker's and the outbox's bodies, as
// a page calls them.
#include <gtest/gtest.h>

#include "app/commands/inline_commands.hpp"
#include "app/tests/commands_fixture.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-host/tests/support/block_on.hpp"

namespace quv::app {
namespace {

using namespace testing;

TEST(InlineCommands, TheMeetingWindowsPlacementAgainstTheBottomRightCorner) {
  const fw::Rect work{{0, 0}, {1920, 1040}};
  struct Case {
    fw::Rect work;
    double scale;
    double width;
    double height;
    Placement expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& check : std::vector<Case>{
           {work, 1.5, 400, 300, {1296, 566, 600, 450}},
           {work, 1.5, 5000, 300, {0, 566, 1896, 450}},
           {work, 1.0, 0, 300, {1920 - 16 - 1, 1040 - 16 - 300, 1, 300}},
           {work, 1.0, -40, nan, {1903, 1023, 1, 1}},
           {fw::Rect{{0, 0}, {10, 10}}, 1.0, 400, 300, {-7, -7, 1, 1}},
           {fw::Rect{{1920, 0}, {2560, 1400}}, 1.25, 401, 299, {1920 + 2560 - 20 - 501, 1400 - 20 - 374, 501, 374}},
           {fw::Rect{{2147483000, 0}, {1920, 1040}}, 1.0, 400, 300, {2147483647, 724, 400, 300}},
       }) {
    EXPECT_EQ(bottom_right_placement(check.work, check.scale, check.width, check.height), check.expected)
        << check.width << "x" << check.height << " at " << check.scale;
  }
}

TEST(InlineCommands, TheFitIsAnObjectOrThreeValues) {
  auto fit = read_fit(Json{{"width", 400}, {"height", 300.5}, {"visible", true}, {"extra", "ignored"}});
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->height, 300.5);
  EXPECT_TRUE(read_fit(Json::array({1, 2, false})));
  EXPECT_EQ(read_fit(Json{{"width", 1}, {"visible", true}}).error(), "missing field `height`");
  EXPECT_EQ(read_fit(Json{{"width", "1"}, {"height", 1}, {"visible", true}}).error(),
            "invalid type: string \"1\", expected f64");
  EXPECT_EQ(read_fit(Json::array({1, 2})).error(), "invalid length 2, expected struct Fit with 3 elements");
  EXPECT_EQ(read_fit(Json{{"width", 1}, {"height", 1}, {"visible", 1}}).error(),
            "invalid type: integer `1`, expected a boolean");
}

class InlineCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.backend->set_monitors({fw::Monitor{"wide", fw::Rect{{0, 0}, {1920, 1080}}, fw::Rect{{0, 0}, {1920, 1040}}, 1.5}});
    state = app.make_app_state();
    ui = make_ui_host(*app.runtime);
    app.builder.manage_shared(state);
    app.builder.manage_shared(ui);
    app.start();
  }
  Json call(const std::string& command, Json args = Json::object()) { return app.call("main", command, std::move(args)); }

  std::shared_ptr<AppState> state;
  std::shared_ptr<UiHost> ui;
  CommandsApp app;
};

TEST_F(InlineCommandsTest, TheMeetingWindowIsSizedPlacedAndShownButNeverFocused) {
  const Json fit = {{"fit", {{"width", 400}, {"height", 300}, {"visible", true}}}};
  EXPECT_EQ(error_value(call("meeting_window_fit", fit)), "window_unavailable");
  auto meeting = app.window("meeting");
  EXPECT_EQ(ok_value(call("meeting_window_fit", fit)), nullptr);
  app.backend->sync([] {});
  fw::Window window(app.handle().core(), "meeting");
  EXPECT_EQ(*window.outer_size(), (fw::PhysicalSize{600, 450}));
  EXPECT_EQ(*window.outer_position(), (fw::PhysicalPosition{1296, 566}));
  EXPECT_TRUE(meeting->visible());
  EXPECT_FALSE(meeting->focused());

  // Failing window requests never reach the page; hiding a hidden window is fine.
  meeting->fail_next("set_position", "no");
  EXPECT_EQ(ok_value(call("meeting_window_fit", fit)), nullptr);
  const Json hide = {{"fit", Json::array({400, 300, false})}};
  EXPECT_EQ(ok_value(call("meeting_window_fit", hide)), nullptr);
  app.backend->sync([] {});
  EXPECT_FALSE(meeting->visible());
  EXPECT_EQ(ok_value(call("meeting_window_fit", hide)), nullptr);
}

TEST_F(InlineCommandsTest, TheTrackerGetsItsMessagesAndAnEndedTrackerIsReportedOnlyWhereAnAnswerIsAwaited) {
  EXPECT_EQ(error_value(call("keywords_set", {{"keywords", {"a", 2}}})),
            "invalid args `keywords` for command `keywords_set`: invalid type: integer `2`, expected a string");
  EXPECT_EQ(ok_value(call("keywords_set", {{"keywords", Json::array()}})), nullptr);
  EXPECT_EQ(ok_value(call("keywords_set", {{"keywords", {"Standup", "1:1"}}})), nullptr);
  EXPECT_EQ(ok_value(call("places_set", {{"places", {{{"id", "0190f3a4-5b6c-7d8e-9f01-23456789abcd"}, {"wifi_names", {"Home"}}}}}, {"on", true}})), nullptr);
  const Json resumed = ok_value(call("tracking_resume"));
  EXPECT_EQ(resumed["state"], "tracking");
  ASSERT_TRUE(app.tracker->wait_for(4));
  EXPECT_EQ(app.tracker->received(),
            (std::vector<std::string>{"keywords", "keywords Standup 1:1", "places 1 on", "resume"}));

  app.tracker->end();
  EXPECT_EQ(ok_value(call("keywords_set", {{"keywords", {"a"}}})), nullptr);
  EXPECT_EQ(ok_value(call("places_set", {{"places", Json::array()}, {"on", false}})), nullptr);
  EXPECT_EQ(error_value(call("tracking_resume")), "tracker_unavailable");
  EXPECT_EQ(error_value(call("tracking_pause", {{"forMs", 60'000}})), "tracker_unavailable");
  EXPECT_EQ(error_value(call("privacy_set", {{"excluded", Json::array()}, {"private", Json::array()}})),
            "tracker_unavailable");
  EXPECT_EQ(error_value(call("tracking_pause", Json::object())), "invalid_arguments");
}

TEST_F(InlineCommandsTest, ATrackerThatNeverAnswersIsReportedUnavailable) {
  app.tracker->silent = true;
  EXPECT_EQ(error_value(call("tracking_resume")), "tracker_unavailable");
  ASSERT_TRUE(app.tracker->wait_for(1));
  EXPECT_EQ(app.tracker->received(), std::vector<std::string>{"resume"});
}

TEST_F(InlineCommandsTest, TheTrackersAndTheUploadsStatusTogether) {
  {
    auto tracker = state->tracker_status->lock();
    tracker->state = TrackingState::Paused;
    tracker->paused_until_ms = T0 + 60'000;
  }
  {
    auto upload = state->upload_status->lock();
    upload->last_error = "network error";
    upload->retry_at_ms = T0 + 5'000;
  }
  const Json status = ok_value(call("tracker_status"));
  EXPECT_EQ(status["tracker"]["state"], "paused");
  EXPECT_EQ(status["tracker"]["paused_until_ms"], T0 + 60'000);
  EXPECT_EQ(status["upload"], (Json{{"last_upload_at_ms", nullptr},
                                    {"last_error", "network error"},
                                    {"retry_at_ms", T0 + 5'000},
                                    {"set_aside", nullptr}}));
}

TEST_F(InlineCommandsTest, RecentEventsAreTheSignedInAccountsOnly) {
  {
    auto db = state->outbox.lock();
    std::vector<NewEvent> events;
    for (int i = 0; i < 3; ++i) events.push_back(NewEvent{T0 + i * 1'000, 1'000, DesktopAfkData{AfkStatus::Active}});
    ASSERT_TRUE(outbox_claim(*db, "user-a"));
    ASSERT_TRUE(outbox_insert(*db, "user-a", events));
  }
  EXPECT_EQ(ok_value(call("recent_events")), Json::array());  // signed out: nothing, the outbox untouched

  host::AuthTokens tokens{"access-token-of-user-a-000000000000", "later", std::string(40, 'r'), "later",
                          Json{{"id", "user-a"}}, "device-1"};
  host::SessionStore& session = ui->client->session();
  quv::test::block_on(*app.runtime, session.load_session());
  ASSERT_TRUE(quv::test::block_on(*app.runtime, session.save_session(tokens, T0, std::nullopt)));
  EXPECT_EQ(ok_value(call("recent_events")).size(), 3u);
  const Json two = ok_value(call("recent_events", {{"limit", 2}}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]["started_at"], "2024-05-01T08:00:02.000Z");  // newest first
  EXPECT_EQ(ok_value(call("recent_events", {{"limit", 0}})), Json::array());
  EXPECT_EQ(ok_value(call("recent_events", {{"limit", 100000}})).size(), 3u);
  EXPECT_EQ(error_value(call("recent_events", {{"limit", 2.5}})),
            "invalid args `limit` for command `recent_events`: invalid type: floating point `2.5`, expected an integer");
}

// The text the page receives: each entry's members in the record's order, its data in the stored order.
TEST_F(InlineCommandsTest, RecentEventsReachThePageInTheirRecordsOrder) {
  {
    auto db = state->outbox.lock();
    ASSERT_TRUE(outbox_claim(*db, "user-a"));
    const std::vector<NewEvent> events{NewEvent{T0, 60'000, DesktopWindowData{"code", {"notes"}, std::nullopt, 1}},
                                       NewEvent{T0 + 60'000, 1'000, DesktopCallData{"zoom", true, false}}};
    ASSERT_TRUE(outbox_insert(*db, "user-a", events));
  }
  host::AuthTokens tokens{"access-token-of-user-a-000000000000", "later", std::string(40, 'r'), "later",
                          Json{{"id", "user-a"}}, "device-1"};
  host::SessionStore& session = ui->client->session();
  quv::test::block_on(*app.runtime, session.load_session());
  ASSERT_TRUE(quv::test::block_on(*app.runtime, session.save_session(tokens, T0, std::nullopt)));
  EXPECT_EQ(fw::page_text(ok_value(call("recent_events"))),
            R"([{"source":"desktop_call","started_at":"2024-05-01T08:01:00.000Z","duration_ms":1000,)"
            R"("data":{"app":"zoom","camera":false,"mic":true},"uploaded":false},)"
            R"({"source":"desktop_window","started_at":"2024-05-01T08:00:00.000Z","duration_ms":60000,)"
            R"("data":{"app":"code","domain":null,"monitor":1,"title_keywords":["notes"]},"uploaded":false}])");
}

TEST_F(InlineCommandsTest, WifiReadingsAndTheirAnnouncement) {
  for (const char* label : {"main", "tray"}) listen(*app.window(label), "wifi://changed");
  app.wifi->result = WifiReading{std::string("Home"), WifiAccess::Granted};
  const Json expected = {{"name", "Home"}, {"access", "granted"}, {"os", "windows"}};
  EXPECT_EQ(ok_value(call("wifi_status")), expected);
  EXPECT_EQ(ok_value(call("wifi_allow")), expected);
  for (const char* label : {"main", "tray"}) {
    ASSERT_TRUE(wait_heard(*app.window(label), "wifi://changed")) << label;
    EXPECT_EQ(heard(*app.window(label), "wifi://changed"), std::vector<Json>{expected});
  }
  // The page reads them in the payload's order.
  EXPECT_EQ(fw::page_text(ok_value(call("wifi_status"))), R"({"name":"Home","access":"granted","os":"windows"})");
  EXPECT_EQ(fw::page_text(heard(*app.window("main"), "wifi://changed").front()),
            R"({"name":"Home","access":"granted","os":"windows"})");
  app.wifi->result = quv::unexpected(PlatformError::not_implemented());
  EXPECT_EQ(error_value(call("wifi_status")), "wifi_unavailable");
}

TEST_F(InlineCommandsTest, PrivacyListsComeFromTheStoredSettings) {
  app.settings->set(settings::kPrivacyKey, Json{{"excluded", {"slack"}}, {"private", {"bank.example"}}});
  EXPECT_EQ(ok_value(call("privacy_get")), (Json{{"excluded", {"slack"}}, {"private", {"bank.example"}}}));
}

}  // namespace
}  // namespace quv::app
