// Meeting capture as the set-up starts it: its store in the data directory, its caption thread and its upload
// speaking to the meeting window alone, its side of the owner claim.
#include <gtest/gtest.h>

#include "app/meetings/meeting_setup.hpp"
#include "app/tests/commands_fixture.hpp"
#include "app/tests/fixed_tokens.hpp"
#include "app/tests/meeting_fixture.hpp"

namespace quv::app::testing {
namespace {

constexpr std::string_view kUser = "0190a5b0-0000-7000-8000-0000000000aa";

TEST(MeetingSetup, TheCaptionThreadAndTheUploadSpeakOnlyToTheMeetingWindow) {
  CommandsApp app;
  app.start();
  auto meeting_window = app.window("meeting");
  auto main_window = app.window("main");
  for (auto* window : {meeting_window.get(), main_window.get()}) {
    listen(*window, "meeting://state");
    listen(*window, "meeting://upload");
  }

  const auto directory = fresh_directory();
  auto capture = open_meeting_capture(directory, settings::MeetingWatch{});
  ASSERT_TRUE(capture.has_value()) << capture.error().text();
  EXPECT_TRUE(std::filesystem::exists(directory / "meetings.sqlite3"));
  std::shared_ptr<MeetingState> state = capture->state;

  ASSERT_TRUE(start_meeting_captions(app.handle(), *capture, [] { return CaptionPlatform{}; }));
  settings::MeetingWatch on;
  on.on = true;
  caption_command_send(*state, caption_command::Watch{on});
  ASSERT_TRUE(wait_heard(*meeting_window, "meeting://state"));
  EXPECT_EQ(heard(*meeting_window, "meeting://state")[0]["offer"], false);
  ASSERT_TRUE(meeting_status_now(*state).has_value());

  // The owner claim's meeting side: the store claimed, the account noted, the upload woken; its pass finds nothing
  // to send and publishes that.
  {
    auto tokens = std::make_shared<FixedTokens>("token", std::string(kUser));
    start_meeting_upload_task(app.handle(), *app.runtime,
                              host::ApiClient::create(tokens, "http://127.0.0.1:9", "1.0.0"), tokens, state);
    auto side = meeting_claim_side(state);
    auto claimed = side->claim_store(std::string(kUser));
    ASSERT_TRUE(claimed && claimed->has_value());
    side->set_signed_in_user(std::string(kUser));
    side->wake_meeting_upload();
  }
  ASSERT_TRUE(wait_heard(*meeting_window, "meeting://upload"));
  EXPECT_EQ(heard(*meeting_window, "meeting://upload")[0], *json::parse(R"({"waiting":0,"offline":false,"gone":null,"set_aside":null})"));
  EXPECT_EQ(meeting_user_now(*state), std::string(kUser));

  EXPECT_TRUE(heard(*main_window, "meeting://state").empty());
  EXPECT_TRUE(heard(*main_window, "meeting://upload").empty());
}

}  // namespace
}  // namespace quv::app::testing
