// When the meeting window's page may load: after the main window's page has called the service and gone quiet, at
// once for a followed call, and at the latest some time after the start.
#include "app/meetings/meeting_window_start.hpp"

#include <gtest/gtest.h>

namespace quv::app {
namespace {

TEST(MeetingWindowStart, WaitsForTheMainPageToGoQuietAfterItsFirstCallToTheService) {
  MeetingWindowStart start(0);
  start.note_command("main", "session_status", 100);
  start.note_command("meeting", "api_fetch", 200);  // another window's calls tell nothing of the main window's
  EXPECT_FALSE(start.due(100 + kMainQuietMs * 3));
  start.note_command("main", "api_fetch", 4'000);
  start.note_command("main", "tracker_status", 4'500);
  EXPECT_FALSE(start.due(4'500 + kMainQuietMs - 1));
  EXPECT_TRUE(start.due(4'500 + kMainQuietMs));
}

TEST(MeetingWindowStart, AFollowedCallOrTheLatestTimeNeedsNoQuietMainPage) {
  MeetingWindowStart followed(0);
  EXPECT_FALSE(followed.due(10));
  followed.note_call_followed();
  EXPECT_TRUE(followed.due(10));

  MeetingWindowStart busy(1'000);
  for (int64_t at = 1'000; at < 1'000 + kMeetingWindowLatestMs; at += 100) busy.note_command("main", "api_fetch", at);
  EXPECT_FALSE(busy.due(1'000 + kMeetingWindowLatestMs - 1));
  EXPECT_TRUE(busy.due(1'000 + kMeetingWindowLatestMs));
}

}  // namespace
}  // namespace quv::app
