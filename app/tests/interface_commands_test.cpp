// The bodies of the interface's tracking commands, without a tracker thread: the arguments they read, the pause
// end they choose, and what they send and answer when the tracker is slow or gone.
#include <gtest/gtest.h>

#include "app/tests/tracker_fixture.hpp"
#include "app/tracking/interface_commands.hpp"

namespace quv::app {
namespace {

using namespace testing;
namespace message = tracker_command;
using namespace std::chrono_literals;

TEST(TrackingPause, ChoosesTheEndOrRefusesTheCombination) {
  const int64_t now = T0;
  const struct {
    PauseChoice choice;
    std::optional<int64_t> end;
  } cases[] = {
      {{0, std::nullopt, std::nullopt}, std::nullopt},
      {{-5, std::nullopt, std::nullopt}, std::nullopt},
      {{PAUSE_LIMIT_MS + 1, std::nullopt, std::nullopt}, std::nullopt},
      {{PAUSE_LIMIT_MS, std::nullopt, std::nullopt}, now + PAUSE_LIMIT_MS},
      {{kHour, now + 2 * kHour, std::nullopt}, std::nullopt},
      {{kHour, std::nullopt, true}, std::nullopt},
      {{kHour, std::nullopt, false}, now + kHour},
      {{std::nullopt, now, std::nullopt}, std::nullopt},
      {{std::nullopt, now - 1, std::nullopt}, std::nullopt},
      {{std::nullopt, now + 7 * kDay, std::nullopt}, now + 7 * kDay},
      {{std::nullopt, now + kHour, true}, std::nullopt},
      {{std::nullopt, std::nullopt, true}, T0 + 16 * kHour},  // T0 is 08:00 UTC
      {{std::nullopt, std::nullopt, false}, std::nullopt},
      {{std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pause_end_ms(c.choice, now, std::nullopt), c.end)
        << c.choice.for_ms.value_or(-1) << " " << c.choice.until_ms.value_or(-1);
  }
}

TEST(TrackingPause, UntilTomorrowEndsAtTheNextLocalMidnight) {
  const struct {
    int64_t now;
    std::optional<int64_t> offset;
    int64_t end;
  } cases[] = {
      {T0, std::nullopt, T0 + 16 * kHour},
      {T0, 2 * kHour, T0 + 14 * kHour},             // 10:00 local
      {T0, -10 * kHour, T0 + 2 * kHour},            // 22:00 the day before, local
      {T0 + 16 * kHour, std::nullopt, T0 + 40 * kHour},  // at midnight: the following one
      {-kHour, std::nullopt, 0},                    // before 1970: floor division
  };
  for (const auto& c : cases) EXPECT_EQ(next_local_midnight_ms(c.now, c.offset), c.end) << c.now;
}

TEST(TrackingPause, InvalidChoiceSendsNothing) {
  auto [sender, receiver] = sync::make_channel<TrackerCommand>();
  auto answer = tracking_pause(sender, PauseChoice{}, T0);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), kInvalidArguments);
  EXPECT_FALSE(receiver.try_recv());
}

TEST(TrackingPause, TrackerThatDoesNotAnswerInTimeIsUnavailableButGetsTheMessage) {
  auto [sender, receiver] = sync::make_channel<TrackerCommand>();
  auto answer = tracking_pause(sender, PauseChoice{kHour, std::nullopt, std::nullopt}, T0, 20ms);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), kTrackerUnavailable);
  auto queued = receiver.try_recv();
  ASSERT_TRUE(queued);
  auto* pause = std::get_if<message::PauseUntil>(&*queued);
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->until, T0 + kHour);
  EXPECT_FALSE(pause->reply.send(TrackerStatus{}));  // the command has given up
}

TEST(TrackingPause, ArgumentsOfTheWrongTypeAreReadingErrors) {
  const struct {
    const char* arguments;
    bool readable;
  } cases[] = {
      {R"({"forMs":1.5})", false},
      {R"({"forMs":"100"})", false},
      {R"({"untilMs":9223372036854775808})", false},
      {R"({"untilTomorrow":1})", false},
      {R"({"forMs":null,"untilMs":null,"untilTomorrow":null})", true},
      {R"({"forMs":-1})", true},  // readable; refused as an invalid choice later
  };
  for (const auto& c : cases) {
    auto value = json::parse(c.arguments);
    ASSERT_TRUE(value);
    EXPECT_EQ(read_pause_choice(*value).has_value(), c.readable) << c.arguments;
  }
}

TEST(PlacesSet, SendsTheCleanedListWithItsSwitch) {
  auto [sender, receiver] = sync::make_channel<TrackerCommand>();
  auto arguments = json::parse(
      R"({"places":[{"id":"0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B","wifi_names":[" Office ","Office",""]},)"
      R"({"id":"not-an-id","wifi_names":["Cafe"]}],"on":false})");
  ASSERT_TRUE(arguments);
  auto places = read_place_list(*arguments);
  ASSERT_TRUE(places) << places.error().message;
  places_set(sender, *places);
  auto queued = receiver.try_recv();
  ASSERT_TRUE(queued);
  auto* sent = std::get_if<message::Places>(&*queued);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->places, (settings::PlaceList{{{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", {"Office"}}}, false}));

  for (const char* wrong : {R"({"places":[]})", R"({"on":true})", R"({"places":{},"on":true})",
                            R"({"places":[{"wifi_names":[]}],"on":true})"}) {
    auto value = json::parse(wrong);
    ASSERT_TRUE(value);
    EXPECT_FALSE(read_place_list(*value)) << wrong;
  }
}

TEST(PrivacySet, BothListsAreRequired) {
  for (const char* wrong : {R"({"excluded":[]})", R"({"private":[]})", R"({"excluded":"a.com","private":[]})"}) {
    auto value = json::parse(wrong);
    ASSERT_TRUE(value);
    EXPECT_FALSE(read_privacy_lists(*value)) << wrong;
  }
}

}  // namespace
}  // namespace quv::app
