#include "quv-core/outbox/recent_events.hpp"

#include <gtest/gtest.h>

#include "outbox_fixture.hpp"

namespace quv {
namespace {

using testing::afk;
using testing::kStartMs;
using testing::window;

class RecentEventsTest : public testing::OutboxTest {
 protected:
  Expected<std::vector<RecentEvent>, std::string> list(std::optional<std::string> user,
                                                       std::optional<uint64_t> limit = std::nullopt) {
    release();  // the command takes the lock itself
    return recent_events(*outbox, user, limit);
  }
};

TEST_F(RecentEventsTest, ListsTheNewestFirstWithinTheLimit) {
  claim("u1");
  std::vector<NewEvent> events;
  for (int i = 0; i < 600; ++i) events.push_back(afk(kStartMs + i));
  insert("u1", events);
  const struct {
    std::optional<uint64_t> limit;
    size_t expected;
  } cases[] = {{std::nullopt, 50}, {1000, 500}, {0, 0}, {2, 2}, {500, 500}};
  for (const auto& c : cases) {
    auto listed = list("u1", c.limit);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), c.expected);
    if (!listed->empty()) {
      EXPECT_EQ(listed->front().started_at_ms, kStartMs + 599);
    }
  }
  auto two = list("u1", 2);
  EXPECT_EQ((*two)[1].started_at_ms, kStartMs + 598);
}

TEST_F(RecentEventsTest, ListsNothingForAnyoneButTheOwner) {
  ASSERT_TRUE(db().connection.execute(
      "INSERT INTO outbox_events (id, source, started_at_ms, duration_ms, data, created_at_ms) "
      "VALUES ('stray', 'desktop_afk', 2, 1, '{\"status\":\"afk\"}', 3)"));
  EXPECT_EQ(list("u1")->size(), 0u);  // no owner yet
  claim("u1");
  insert("u1", {afk(1)});
  EXPECT_EQ(list(std::nullopt)->size(), 0u);
  EXPECT_EQ(list("u2")->size(), 0u);
  EXPECT_EQ(list("U1")->size(), 0u);
  EXPECT_EQ(list("u1")->size(), 1u);
}

TEST_F(RecentEventsTest, WritesEachEntryWithItsStoredDataAndUploadState) {
  claim("u1");
  const auto ids = insert("u1", {window("code"), afk(kStartMs + 60'000, AfkStatus::Locked)});
  auto batch = outbox_pending_batch(db(), "u1", 1);
  ASSERT_TRUE(outbox_mark_uploaded(
      db(), std::span<const PendingRow>(*batch),
      std::vector{EventItemResult{EventResultStatus::Created, ids[0], "7", RejectReason::Unknown}}, kStartMs));
  auto listed = list("u1");
  ASSERT_TRUE(listed);
  EXPECT_EQ(write_recent_events_json(*listed),
            R"([{"source":"desktop_afk","started_at":"2024-05-01T08:01:00.000Z","duration_ms":1000,)"
            R"("data":{"status":"locked"},"uploaded":false},)"
            R"({"source":"desktop_window","started_at":"2024-05-01T08:00:00.000Z","duration_ms":60000,)"
            R"("data":{"app":"code","domain":null,"monitor":1,"title_keywords":[]},"uploaded":true}])");
  EXPECT_EQ(write_recent_events_json({}), "[]");
}

TEST_F(RecentEventsTest, AnUndecodableRowAmongTheRowsReadMakesTheOutboxUnavailable) {
  claim("u1");
  insert("u1", {afk(1)});
  ASSERT_TRUE(db().connection.execute(
      "INSERT INTO outbox_events (id, source, started_at_ms, duration_ms, data, created_at_ms) "
      "VALUES ('broken', 'desktop_afk', 2, 1, 'not json', 3)"));
  insert("u1", {afk(3)});
  auto listed = list("u1");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "outbox_unavailable");
  EXPECT_TRUE(list("u1", 1));  // the limit stops before the broken row
}

TEST_F(RecentEventsTest, APoisonedLockMakesTheOutboxUnavailable) {
  claim("u1");
  release();
  EXPECT_THROW((void)outbox->with([](OutboxDb&) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  auto listed = list("u1");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "outbox_unavailable");
  EXPECT_EQ(list(std::nullopt)->size(), 0u);  // signed out never touches the outbox
}

}  // namespace
}  // namespace quv
