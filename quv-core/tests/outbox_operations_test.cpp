#include "quv-core/outbox/operations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "outbox_fixture.hpp"
#include "quv-core/log/log.hpp"

namespace quv {
namespace {

using testing::afk;
using testing::kStartMs;
using testing::window;

class OutboxOperationsTest : public testing::OutboxTest {
 protected:
  struct Row {
    int64_t seq;
    std::string id;
    int64_t created_at_ms;
    std::optional<int64_t> uploaded_at_ms;
    std::optional<std::string> server_seq;
  };

  std::vector<Row> rows() {
    auto statement = db().connection.prepare(
        "SELECT seq, id, created_at_ms, uploaded_at_ms, server_seq FROM outbox_events ORDER BY seq");
    std::vector<Row> out;
    while (*statement->step()) {
      out.push_back(Row{*statement->column_int64(0), *statement->column_text(1), *statement->column_int64(2),
                        *statement->column_optional_int64(3), *statement->column_optional_text(4)});
    }
    return out;
  }

  // Pending rows 1..n (by seq) for `user`, each an afk event.
  std::vector<PendingRow> pending_rows(std::string_view user, size_t n) {
    std::vector<NewEvent> events;
    for (size_t i = 0; i < n; ++i) events.push_back(afk(kStartMs + static_cast<int64_t>(i)));
    insert(user, events);
    return *outbox_pending_batch(db(), user, 500);
  }

  void add_raw_row(std::string_view id, std::string_view source, std::string_view data) {
    ASSERT_TRUE(db().connection.execute(
        "INSERT INTO outbox_events (id, source, started_at_ms, duration_ms, data, created_at_ms) "
        "VALUES (?1, ?2, 1, 2, ?3, 3)",
        {id, source, data}));
  }

  static EventItemResult created(std::string id, std::string seq = "s") {
    return EventItemResult{EventResultStatus::Created, std::move(id), std::move(seq), RejectReason::Unknown};
  }
  static EventItemResult duplicate(std::string id, std::string seq = "d") {
    return EventItemResult{EventResultStatus::Duplicate, std::move(id), std::move(seq), RejectReason::Unknown};
  }
  static EventItemResult rejected(std::optional<std::string> id) {
    return EventItemResult{EventResultStatus::Rejected, std::move(id), "", RejectReason::TooOld};
  }
};

TEST_F(OutboxOperationsTest, InsertGivesOrderedIdsAndConsecutiveRowsOfOneInsertTime) {
  claim("u1");
  const auto ids = insert("u1", {window("code"), afk(kStartMs), window("zoom")});
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_LT(ids[0], ids[1]);
  EXPECT_LT(ids[1], ids[2]);
  for (const auto& id : ids) EXPECT_TRUE(is_uuid_text(id)) << id;
  // All three in the same millisecond: the time part of the ids is the insert time.
  EXPECT_EQ(ids[0].substr(0, 13), "018f332a-e400");
  EXPECT_EQ(ids[2].substr(0, 13), "018f332a-e400");
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(stored[i].id, ids[i]);
    EXPECT_EQ(stored[i].seq, stored[0].seq + static_cast<int64_t>(i));
    EXPECT_EQ(stored[i].created_at_ms, kStartMs);
    EXPECT_FALSE(stored[i].uploaded_at_ms);
  }
}

TEST_F(OutboxOperationsTest, IdsIncreaseAcrossInsertsInOneMillisecondAndWhenTheClockGoesBack) {
  claim("u1");
  std::vector<std::string> all;
  for (int64_t at : {kStartMs, kStartMs, kStartMs - 60'000, kStartMs + 1}) {
    clock->set_now_ms(at);
    for (const auto& id : insert("u1", {afk(1), afk(2)})) all.push_back(id);
  }
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]) << i;
}

TEST_F(OutboxOperationsTest, AnIdAlreadyStoredIsKeptAndStillAnswered) {
  claim("u1");
  const auto first = insert("u1", {afk(1, AfkStatus::Afk)});
  // After a restart the id clock starts empty; the same time and random bits make the same id again.
  release();
  outbox.reset();
  auto reopened = open_outbox(directory, clock, std::make_shared<SeededRandom>(42));
  ASSERT_TRUE(reopened) << reopened.error().text();
  outbox.emplace(std::move(*reopened));
  const auto second = insert("u1", {afk(2, AfkStatus::Locked), afk(3)});
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(count(), 2);
  auto stored = outbox_pending_batch(db(), "u1", 500);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[0].item, (EventItem{first[0], 1, 1'000, DesktopAfkData{AfkStatus::Afk}}));
  EXPECT_EQ((*stored)[1].item.id, second[1]);
}

TEST_F(OutboxOperationsTest, InsertRefusesAndStoresNothing) {
  claim("u1");
  const struct {
    const char* name;
    std::string user;
    std::vector<NewEvent> events;
    OutboxError::Kind kind;
  } cases[] = {
      {"second event invalid", "u1", {afk(1), window(""), afk(3)}, OutboxError::Kind::Invalid},
      {"another user", "u2", {afk(1)}, OutboxError::Kind::NotOwner},
      {"the owner in other letter case", "U1", {afk(1)}, OutboxError::Kind::NotOwner},
  };
  for (const auto& c : cases) {
    auto ids = outbox_insert(db(), c.user, c.events);
    ASSERT_FALSE(ids) << c.name;
    EXPECT_EQ(ids.error().kind(), c.kind) << c.name;
  }
  auto invalid = outbox_insert(db(), "u1", std::vector<NewEvent>{afk(1), window(""), afk(3)});
  EXPECT_EQ(std::get<InvalidEvent>(invalid.error().payload), InvalidEvent::AppEmpty);
  EXPECT_EQ(count(), 0);
}

TEST_F(OutboxOperationsTest, InsertBeforeAnyClaimIsRefused) {
  auto ids = outbox_insert(db(), "u1", std::vector<NewEvent>{afk(1)});
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error().kind(), OutboxError::Kind::NotOwner);
  EXPECT_EQ(count(), 0);
}

TEST_F(OutboxOperationsTest, AFailingStatementRollsTheWholeInsertBack) {
  claim("u1");
  ASSERT_TRUE(db().connection.execute_batch(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON outbox_events WHEN (SELECT COUNT(*) FROM outbox_events) = 2 "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  auto ids = outbox_insert(db(), "u1", std::vector<NewEvent>{afk(1), afk(2), afk(3)});
  ASSERT_FALSE(ids);
  EXPECT_EQ(outbox_error_text(ids.error()), "outbox database: disk full");
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(db().connection.in_transaction());
}

TEST_F(OutboxOperationsTest, PendingBatchReadsTheOwnersPendingRowsInOrder) {
  claim("u1");
  const auto ids = insert("u1", {window("code"), afk(kStartMs, AfkStatus::Locked), window("zoom")});
  auto all = outbox_pending_batch(db(), "u1", 500);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[1].item, (EventItem{ids[1], kStartMs, 1'000, DesktopAfkData{AfkStatus::Locked}}));
  EXPECT_LT((*all)[0].seq, (*all)[1].seq);

  auto first = outbox_pending_batch(db(), "u1", 1);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].item.id, ids[0]);
  EXPECT_EQ(outbox_pending_batch(db(), "u1", 0)->size(), 1u);  // a limit of 0 counts as 1

  // The visitor stops the read before the row it refuses.
  std::vector<std::string> seen;
  auto read = outbox_pending_batch(db(), "u1", 500, [&](PendingRow&& row) {
    seen.push_back(row.item.id);
    return seen.size() < 2;
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(read->taken, 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{ids[0], ids[1]}));

  ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(*first), std::vector{created(ids[0])},
                                   kStartMs));
  EXPECT_EQ(outbox_pending_batch(db(), "u1", 500)->front().item.id, ids[1]);
  EXPECT_FALSE(db().connection.in_transaction());
}

TEST_F(OutboxOperationsTest, PendingBatchRefusesAnotherAccount) {
  claim("u1");
  insert("u1", {afk(1)});
  for (const char* user : {"u2", "U1", ""}) {
    auto batch = outbox_pending_batch(db(), user, 500);
    ASSERT_FALSE(batch) << user;
    EXPECT_EQ(batch.error().kind(), OutboxError::Kind::NotOwner) << user;
  }
}

TEST_F(OutboxOperationsTest, PendingBatchRemovesRowsThatNoLongerDecodeAndGoesOn) {
  claim("u1");
  const auto before = insert("u1", {afk(1)});
  add_raw_row("bad-json", "desktop_afk", "{not json");
  add_raw_row("bad-kind", "desktop_mouse", R"({"status":"afk"})");
  add_raw_row("bad-data", "desktop_afk", R"({"status":"dozing"})");
  const auto after = insert("u1", {afk(2)});

  log::Capture capture;
  auto batch = outbox_pending_batch(db(), "u1", 500);
  ASSERT_TRUE(batch) << outbox_error_text(batch.error());
  ASSERT_EQ(batch->size(), 2u);
  EXPECT_EQ((*batch)[0].item.id, before[0]);
  EXPECT_EQ((*batch)[1].item.id, after[0]);
  EXPECT_EQ(count(), 2);
  const auto records = capture.records();
  for (const char* id : {"bad-json", "bad-kind", "bad-data"}) {
    const bool warned = std::any_of(records.begin(), records.end(), [&](const log::Record& r) {
      return r.level == log::Level::Warn && r.message.find(id) != std::string::npos;
    });
    EXPECT_TRUE(warned) << id;
  }
}

TEST_F(OutboxOperationsTest, MarkUploadedAppliesTheFirstResultPerRowWhateverTheLetterCase) {
  claim("u1");
  const auto batch = pending_rows("u1", 5);
  const auto id = [&](size_t i) { return batch[i].item.id; };
  std::string upper = id(0);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<EventItemResult> results = {
      created(upper, "100"),      // matched without regard to case
      rejected(id(0)),            // a second result for row 0 is skipped
      duplicate(id(1), "101"),
      rejected(id(2)),
      rejected(std::nullopt),     // no id: skipped
      created("0190a4b2-7c3d-7e4f-8a5b-6c7d8e9fa0b1"),  // not in the batch: skipped
  };
  auto outcome = outbox_mark_uploaded(db(), std::span<const PendingRow>(batch), results, kStartMs + 5);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, (MarkOutcome{2, 1}));
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].uploaded_at_ms, kStartMs + 5);
  EXPECT_EQ(stored[0].server_seq, "100");
  EXPECT_EQ(stored[1].server_seq, "101");
  EXPECT_EQ(stored[2].id, id(3));  // row 2 was rejected and deleted
  EXPECT_FALSE(stored[2].uploaded_at_ms);
  EXPECT_FALSE(stored[3].uploaded_at_ms);

  // Marking again keeps the first upload time and sequence, and still counts.
  auto again = outbox_mark_uploaded(db(), std::span<const PendingRow>(batch), std::vector{created(id(0), "999")},
                                    kStartMs + 50);
  EXPECT_EQ(*again, (MarkOutcome{1, 0}));
  EXPECT_EQ(rows()[0].uploaded_at_ms, kStartMs + 5);
  EXPECT_EQ(rows()[0].server_seq, "100");
}

TEST_F(OutboxOperationsTest, MarkUploadedIsAllOrNothing) {
  claim("u1");
  const auto batch = pending_rows("u1", 2);
  ASSERT_TRUE(db().connection.execute_batch(
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON outbox_events BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
  auto outcome = outbox_mark_uploaded(db(), std::span<const PendingRow>(batch),
                                      std::vector{created(batch[0].item.id), rejected(batch[1].item.id)}, kStartMs);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind(), OutboxError::Kind::Sqlite);
  EXPECT_EQ(count("uploaded_at_ms IS NULL"), 2);
}

TEST_F(OutboxOperationsTest, DropPendingRemovesOnlyTheRowThatWasSent) {
  claim("u1");
  const auto batch = pending_rows("u1", 3);
  const int64_t sent = batch[1].seq;
  EXPECT_EQ(*outbox_drop_pending(db(), "u1", sent), 1);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(*outbox_drop_pending(db(), "u1", sent), 0);  // already gone: nothing else goes instead

  // An uploaded row is not dropped.
  ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(batch), std::vector{created(batch[0].item.id)},
                                   kStartMs));
  EXPECT_EQ(*outbox_drop_pending(db(), "u1", batch[0].seq), 0);

  // After another account claimed the outbox, the old account's drop touches nothing of the new one's.
  claim("u2");
  const auto theirs = pending_rows("u2", 1);
  auto refused = outbox_drop_pending(db(), "u1", theirs[0].seq);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), OutboxError::Kind::NotOwner);
  EXPECT_EQ(count(), 1);
}

// A set-aside row stays in the outbox but is neither read for upload nor counted as waiting; only a pending row of
// the owner's is set aside, and a claim by another account takes it with the rest.
TEST_F(OutboxOperationsTest, ASetAsideRowStaysButIsNoLongerReadOrCounted) {
  claim("u1");
  const auto batch = pending_rows("u1", 3);
  EXPECT_EQ(*outbox_set_aside(db(), "u1", batch[0].seq, kStartMs), 1);
  EXPECT_EQ(*outbox_set_aside(db(), "u1", batch[0].seq, kStartMs), 0);  // already set aside
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(*outbox_set_aside_count(db()), 1);
  EXPECT_EQ(*outbox_pending_count(db()), 2);
  auto read = outbox_pending_batch(db(), "u1", 500);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].seq, batch[1].seq);

  ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(batch), std::vector{created(batch[1].item.id)},
                                   kStartMs));
  EXPECT_EQ(*outbox_set_aside(db(), "u1", batch[1].seq, kStartMs), 0) << "an uploaded row is not set aside";
  auto refused = outbox_set_aside(db(), "u2", batch[2].seq, kStartMs);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), OutboxError::Kind::NotOwner);

  claim("u2");
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(*outbox_set_aside_count(db()), 0);
}

// Each refusal of a row sent alone is counted with the row, from the first refusal's time; a clock set back starts
// the span again at its now; a row that no longer waits, or another account's outbox, counts nothing.
TEST_F(OutboxOperationsTest, LoneRefusalsAreCountedWithTheRowFromTheFirst) {
  claim("u1");
  const auto batch = pending_rows("u1", 3);
  const int64_t head = batch[0].seq;
  const struct {
    int64_t now_ms;
    LoneRefusals counted;
  } steps[] = {
      {kStartMs, {1, kStartMs}},
      {kStartMs + 60'000, {2, kStartMs}},
      {kStartMs + 600'000, {3, kStartMs}},
      {kStartMs - 5'000, {4, kStartMs - 5'000}},  // the clock was set back
      {kStartMs + 1'000, {5, kStartMs - 5'000}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.now_ms - kStartMs);
    auto counted = outbox_count_lone_refusal(db(), "u1", head, step.now_ms);
    ASSERT_TRUE(counted) << outbox_error_text(counted.error());
    EXPECT_EQ(*counted, step.counted);
  }
  EXPECT_EQ(**outbox_count_lone_refusal(db(), "u1", batch[1].seq, kStartMs + 7), (LoneRefusals{1, kStartMs + 7}))
      << "each row counts its own";

  ASSERT_EQ(*outbox_set_aside(db(), "u1", head, kStartMs), 1);
  EXPECT_EQ(*outbox_count_lone_refusal(db(), "u1", head, kStartMs), std::nullopt) << "set aside";
  ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(batch), std::vector{created(batch[2].item.id)},
                                   kStartMs));
  EXPECT_EQ(*outbox_count_lone_refusal(db(), "u1", batch[2].seq, kStartMs), std::nullopt) << "uploaded";
  auto refused = outbox_count_lone_refusal(db(), "u2", batch[1].seq, kStartMs);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), OutboxError::Kind::NotOwner);
}

// The service taking a batch ends the count of a row it left without a result: the refusals were not in a row.
TEST_F(OutboxOperationsTest, ABatchTakenWithoutAResultForARowEndsItsLoneRefusals) {
  claim("u1");
  const auto batch = pending_rows("u1", 2);
  ASSERT_TRUE(outbox_count_lone_refusal(db(), "u1", batch[0].seq, kStartMs));
  ASSERT_TRUE(outbox_count_lone_refusal(db(), "u1", batch[0].seq, kStartMs + 1));
  ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(batch), std::vector{created(batch[1].item.id)},
                                   kStartMs + 2));
  EXPECT_EQ(**outbox_count_lone_refusal(db(), "u1", batch[0].seq, kStartMs + 3), (LoneRefusals{1, kStartMs + 3}));
}

// A count no program of ours writes (a damaged file, another program's edit) is counted again from the refusal at
// hand, with one warning: it must neither make every later count fail, which kept the row from ever being set aside
// and the events behind it waiting for good, nor need that many more refusals. A count within bounds goes on, up
// to the bound.
TEST_F(OutboxOperationsTest, ADamagedLoneRefusalCountStartsAgain) {
  claim("u1");
  const int64_t first = kStartMs - 3'600'000;
  const int64_t now = kStartMs;
  const struct {
    int64_t stored;
    LoneRefusals counted;
    bool warned;
  } cases[] = {
      {std::numeric_limits<int64_t>::max(), {1, now}, true},
      {std::numeric_limits<int64_t>::min(), {1, now}, true},
      {-3, {1, now}, true},
      {kMaxLoneRefusals + 1, {1, now}, true},
      {kMaxLoneRefusals, {kMaxLoneRefusals, first}, false},
      {4, {5, first}, false},
      {0, {1, first}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const int64_t seq = pending_rows("u1", 1).back().seq;
    ASSERT_TRUE(db().connection.execute(
        "UPDATE outbox_events SET lone_refusals = ?2, lone_refused_at_ms = ?3 WHERE seq = ?1", {seq, c.stored, first}));
    log::Capture capture;
    auto counted = outbox_count_lone_refusal(db(), "u1", seq, now);
    ASSERT_TRUE(counted) << outbox_error_text(counted.error());
    EXPECT_EQ(*counted, c.counted);
    const std::string message = "pending event at seq " + std::to_string(seq) +
                                " had a damaged count of lone refusals (" + std::to_string(c.stored) +
                                "); counted again from 1";
    const std::vector<log::Record> warning{{log::Level::Warn, "quv_desktop_lib::upload", message}};
    EXPECT_EQ(capture.records(), c.warned ? warning : std::vector<log::Record>{});
    // Counted on from what was stored.
    auto again = outbox_count_lone_refusal(db(), "u1", seq, now + 1);
    ASSERT_TRUE(again) << outbox_error_text(again.error());
    EXPECT_EQ((*again)->rounds, std::min(c.counted.rounds + 1, kMaxLoneRefusals));
    EXPECT_EQ((*again)->first_at_ms, c.counted.first_at_ms);
    ASSERT_EQ(*outbox_set_aside(db(), "u1", seq, now), 1);  // out of the next case's way
  }
}

TEST_F(OutboxOperationsTest, PruneDeletesUploadedRowsOlderThanTheCutoffOnly) {
  claim("u1");
  const auto batch = pending_rows("u1", 4);
  const int64_t cutoff = kStartMs;
  for (auto [index, at] : {std::pair{0, cutoff - 1}, std::pair{1, cutoff}, std::pair{2, cutoff + 1}}) {
    ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(batch),
                                     std::vector{created(batch[static_cast<size_t>(index)].item.id)}, at));
  }
  ASSERT_TRUE(db().connection.execute("UPDATE outbox_events SET created_at_ms = 0, started_at_ms = 0"));
  EXPECT_EQ(*outbox_prune_uploaded(db(), cutoff), 1);
  const auto kept = rows();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].uploaded_at_ms, cutoff);
  EXPECT_FALSE(kept[2].uploaded_at_ms);  // pending rows are never pruned, however old

  EXPECT_EQ(outbox_prune_cutoff(kStartMs), kStartMs - 86'400'000);
  EXPECT_EQ(outbox_prune_cutoff(-5), -86'400'000);
}

TEST_F(OutboxOperationsTest, ClaimForAnotherAccountEmptiesTheOutboxAndCounts) {
  EXPECT_EQ(*outbox_claim(db(), "u1"), (ClaimOutcome{true, 0, 0}));  // new outbox
  const auto batch = pending_rows("u1", 5);
  ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(batch),
                                   std::vector{created(batch[0].item.id), created(batch[1].item.id)}, kStartMs));
  EXPECT_EQ(*outbox_claim(db(), "u1"), (ClaimOutcome{false, 0, 0}));
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(*outbox_claim(db(), "u2"), (ClaimOutcome{true, 3, 2}));
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(*outbox_owner(db().connection), "u2");
  EXPECT_EQ(*outbox_claim(db(), "U2"), (ClaimOutcome{true, 0, 0}));  // letter case makes another account
}

TEST_F(OutboxOperationsTest, ClaimBeforeAnyOwnerDeletesStrayRows) {
  add_raw_row("stray", "desktop_afk", R"({"status":"afk"})");
  EXPECT_EQ(*outbox_claim(db(), "u1"), (ClaimOutcome{true, 1, 0}));
}

TEST_F(OutboxOperationsTest, AFailedClaimKeepsRowsAndOwner) {
  claim("u1");
  pending_rows("u1", 2);
  ASSERT_TRUE(db().connection.execute_batch(
      "CREATE TRIGGER refuse_owner BEFORE UPDATE ON outbox_meta BEGIN SELECT RAISE(ABORT, 'no'); END;"));
  auto outcome = outbox_claim(db(), "u2");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind(), OutboxError::Kind::Sqlite);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(*outbox_owner(db().connection), "u1");
}

TEST_F(OutboxOperationsTest, PendingCountCountsOnlyPendingRows) {
  EXPECT_EQ(*outbox_pending_count(db()), 0);
  claim("u1");
  const auto batch = pending_rows("u1", 3);
  ASSERT_TRUE(outbox_mark_uploaded(db(), std::span<const PendingRow>(batch), std::vector{created(batch[0].item.id)},
                                   kStartMs));
  EXPECT_EQ(*outbox_pending_count(db()), 2);
}

TEST_F(OutboxOperationsTest, SequenceNumbersAreNeverReused) {
  claim("u1");
  const auto batch = pending_rows("u1", 2);
  ASSERT_TRUE(outbox_drop_pending(db(), "u1", batch[1].seq));
  insert("u1", {afk(9)});
  EXPECT_GT(rows().back().seq, batch[1].seq);
}

TEST_F(OutboxOperationsTest, TheTablesAreStrict) {
  auto refused = db().connection.execute(
      "INSERT INTO outbox_events (id, source, started_at_ms, duration_ms, data, created_at_ms) "
      "VALUES ('x', 'place', 'soon', 1, '{}', 1)");
  EXPECT_FALSE(refused);
}

TEST(DecodeEventRow, ReadsTheStoredFormAndRefusesTheRest) {
  EXPECT_EQ(*decode_event_row("desktop_afk", R"({"status":"locked"})"), EventData(DesktopAfkData{AfkStatus::Locked}));
  const struct {
    const char* source;
    const char* data;
  } refused[] = {
      {"desktop_mouse", R"({"status":"afk"})"},
      {"desktop_afk", "{"},
      {"desktop_afk", R"({"status":"afk","status":"afk"})"},
      {"desktop_afk", "[]"},
  };
  for (const auto& c : refused) {
    auto data = decode_event_row(c.source, c.data);
    ASSERT_FALSE(data) << c.source << " " << c.data;
    EXPECT_EQ(data.error().kind(), OutboxError::Kind::Json);
  }
}

}  // namespace
}  // namespace quv
