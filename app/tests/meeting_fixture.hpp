// Meeting capture's shared state over a store of its own, for the tests of the meeting commands, queue and upload.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/meetings/meeting_state.hpp"
#include "app/upload/store_claim.hpp"

namespace quv::app::testing {

struct TestMeeting {
  std::shared_ptr<MeetingState> state;
  CaptionReceiver captions;  // empty when the caption thread is to be gone
};

// A meeting state over a fresh in-memory store; with `thread` the caption channel's receiver is kept (the test
// reads what the commands send), without it every send finds the thread gone.
inline TestMeeting make_meeting_state(bool thread = false, settings::MeetingWatch watch = {}) {
  auto connection = sqlite::Database::open(":memory:");
  EXPECT_TRUE(connection.has_value());
  auto opened = meeting_store_open(std::move(*connection));
  EXPECT_TRUE(opened.has_value());
  auto [sender, receiver] = sync::make_channel<CaptionCommand>();
  TestMeeting meeting{std::make_shared<MeetingState>(std::make_shared<MeetingStoreLock>(std::move(*opened)), watch,
                                                     std::move(sender)),
                      {}};
  if (thread) meeting.captions = std::move(receiver);
  return meeting;
}

// The store claimed for `user` and `user` signed in, as the owner claim leaves them.
inline void sign_in_meetings(MeetingState& state, const std::string& user) {
  {
    auto db = state.store->lock();
    ASSERT_TRUE(claim_meeting_ops(*db, user).has_value());
  }
  *state.signed_in_user.lock() = user;
}

// Every row of the store, any owner, in queue order.
inline std::vector<MeetingOpRow> all_rows(MeetingState& state) {
  auto db = state.store->lock();
  auto statement = db->prepare("SELECT seq, meeting_id, kind, key, body FROM ops ORDER BY seq");
  std::vector<MeetingOpRow> rows;
  while (*statement->step()) {
    rows.push_back(MeetingOpRow{*statement->column_int64(0), *statement->column_text(1), *statement->column_text(2),
                                *statement->column_text(3), *statement->column_optional_text(4)});
  }
  return rows;
}

}  // namespace quv::app::testing
