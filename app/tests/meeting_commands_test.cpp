// The meeting commands as the page calls them, and the meeting window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/meetings/meeting_commands.hpp"
#include "app/tests/commands_fixture.hpp"
#include "app/tests/meeting_fixture.hpp"

namespace quv::app::testing {
namespace {

class MeetingCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.builder.manage_shared<settings::StoreProvider>(app.settings);
    app.builder.manage_shared(meeting.state);
    app.start();
  }
  // The commands the caption thread has received, described.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    while (auto command = meeting.captions.try_recv()) {
      if (auto* watch = std::get_if<caption_command::Watch>(&*command)) {
        out.push_back(watch->watch.on ? "watch on" : "watch off");
      } else if (std::holds_alternative<caption_command::Ignore>(*command)) {
        out.push_back("ignore");
      } else {
        out.push_back("other");
      }
    }
    return out;
  }

  TestMeeting meeting = make_meeting_state(true);
  CommandsApp app;
};

TEST_F(MeetingCommandsTest, StateBeforeAnythingWasPublished) {
  EXPECT_EQ(ok_value(app.call("meeting", "meeting_state")),
            *json::parse(R"({"watch":{"on":false,"teams":true,"zoom":true,"live_captions":true,"offered":false},)"
                         R"("status":null,"upload":{"waiting":0,"offline":false,"gone":null,"set_aside":null}})"));
}

TEST_F(MeetingCommandsTest, WatchSetStoresSavesForwardsAndAnswersTheWholeWatch) {
  const Json answer = ok_value(app.call("meeting", "meeting_watch_set", {{"watch", {{"on", true}, {"extra", 1}}}}));
  const Json expected = *json::parse(R"({"on":true,"teams":true,"zoom":true,"live_captions":true,"offered":false})");
  EXPECT_EQ(answer, expected);
  EXPECT_EQ(app.settings->get("meeting_capture"), expected);
  // The state answers the new switches before the caption thread has looked at them.
  EXPECT_EQ(ok_value(app.call("meeting", "meeting_state"))["watch"], expected);
  EXPECT_EQ(sent(), (std::vector<std::string>{"watch on"}));

  const Json as_array = ok_value(app.call("meeting", "meeting_watch_set", {{"watch", {false, false}}}));
  EXPECT_EQ(as_array, *json::parse(R"({"on":false,"teams":false,"zoom":true,"live_captions":true,"offered":false})"));
  // A switch of the wrong type changes nothing.
  (void)error_value(app.call("meeting", "meeting_watch_set", {{"watch", {{"on", "yes"}}}}));
  EXPECT_EQ(ok_value(app.call("meeting", "meeting_state"))["watch"], as_array);
  EXPECT_EQ(sent(), (std::vector<std::string>{"watch off"}));
}

TEST_F(MeetingCommandsTest, IgnoreGoesToTheCaptionThreadAlone) {
  EXPECT_EQ(ok_value(app.call("meeting", "meeting_ignore")), nullptr);
  EXPECT_EQ(sent(), (std::vector<std::string>{"ignore"}));
  EXPECT_EQ(ok_value(app.call("meeting", "meeting_state"))["status"], nullptr);
}

TEST_F(MeetingCommandsTest, QueueAnswersTheWaitingCountOrACode) {
  const Json op = {{"kind", "note"}, {"meeting_id", "0190a5b0-0000-7000-8000-00000000000a"}, {"body", "{\"note\":null}"}};
  EXPECT_EQ(error_value(app.call("meeting", "meeting_queue", {{"op", op}})), "signed_out");
  sign_in_meetings(*meeting.state, "user-1");
  EXPECT_EQ(ok_value(app.call("meeting", "meeting_queue", {{"op", op}})), (Json{{"waiting", 1}}));
  Json bad = op;
  bad["body"] = "[]";
  EXPECT_EQ(error_value(app.call("meeting", "meeting_queue", {{"op", bad}})), "invalid");
  Json unreadable = op;
  unreadable["body"] = Json::object();
  EXPECT_EQ(error_value(app.call("meeting", "meeting_queue", {{"op", unreadable}})),
            fw::invalid_args_text("op", "meeting_queue",
                                  "invalid type: map for `body` of variant MeetingOp::Note, expected a string"));
}

TEST_F(MeetingCommandsTest, SwitchOnWaitsForTheCaptionThreadsAnswer) {
  std::thread caption_thread([this] {
    auto command = meeting.captions.recv_timeout(std::chrono::seconds(5));
    ASSERT_TRUE(command.has_value());
    auto* request = std::get_if<caption_command::SwitchOn>(&*command);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->live_captions);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    request->reply.send(SwitchOnResult{{captions::PressKind::More, captions::PressKind::Toggle}, false});
  });
  EXPECT_EQ(ok_value(app.call("meeting", "meeting_switch_on", {{"live_captions", true}})),
            *json::parse(R"({"pressed":["more","toggle"],"live_captions_started":false})"));
  caption_thread.join();
}

TEST(SwitchOnWait, GivesUpAfterItsWaitOrWhenTheRequestIsDropped) {
  auto [reply, answer] = sync::make_reply<SwitchOnResult>();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(switch_on_wait(answer, std::chrono::milliseconds(100)), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  auto [dropped, waiting] = sync::make_reply<SwitchOnResult>();
  { auto gone = std::move(dropped); }
  EXPECT_EQ(switch_on_wait(waiting, std::chrono::seconds(10)), std::nullopt);  // at once, not after 10 s
}

TEST_F(MeetingCommandsTest, TheMeetingWindowIsMadeOnceHiddenAndLeftAsItIs) {
  auto handle = app.handle();
  meeting_window_create(handle);
  auto window = app.backend->window("meeting");
  ASSERT_NE(window, nullptr);
  const fw::WindowConfig& config = window->config();
  EXPECT_EQ(config.title, "QUV meeting capture");
  EXPECT_EQ(config.width, 96);
  EXPECT_EQ(config.height, 96);
  EXPECT_FALSE(config.visible);
  EXPECT_FALSE(config.resizable);
  EXPECT_FALSE(config.decorations);
  EXPECT_TRUE(config.transparent);
  EXPECT_TRUE(config.always_on_top);
  EXPECT_FALSE(config.focus);
  EXPECT_FALSE(window->visible());
  ASSERT_TRUE(window->show());
  meeting_window_create(handle);
  EXPECT_EQ(app.backend->window("meeting"), window);
  EXPECT_TRUE(window->visible());
}

}  // namespace
}  // namespace quv::app::testing
