// One upload round against the stand-in service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/tests/upload_fixture.hpp"
#include "app/upload/event_batch.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST_F(UploadTest, SendsPendingEventsInOrderInBatchesOfAtMost500AndMarksThemUploaded) {
  const auto ids = record(1234);
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_THAT(batch_sizes(), ElementsAre(500, 500, 234));
  EXPECT_EQ(service_ids(), ids);
  EXPECT_EQ(pending_count(), 0);
  EXPECT_EQ(upload_status_snapshot(*status_).last_upload_at_ms, clock_->now_ms());
  // The service's settings reached the tracker: not paused, no change time.
  const auto handed = tracker_.server_tracking();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_FALSE(handed[0].paused);
  EXPECT_EQ(handed[0].changed_at, std::nullopt);
}

TEST_F(UploadTest, RowsStayPendingUntilTheServiceConfirmsThem) {
  const struct {
    const char* script;
    const char* error;
    uint32_t failures_before;
    int64_t waited_ms;  // the jitter is 0 here: the lower end of the failure's band, or what Retry-After asked
  } cases[] = {
      {R"({"match":{"path":"/v1/events"},"status":503})", "server answered 503", 0, 2'500},
      // Retry-After lengthens the wait, and never shortens it.
      {R"({"match":{"path":"/v1/events"},"status":503,"headers":{"retry-after":"60"}})", "server answered 503", 0,
       60'000},
      {R"({"match":{"path":"/v1/events"},"status":429,"headers":{"retry-after":"1"}})", "server answered 429", 0, 2'500},
      // Three small events are no body a service may refuse: a 413 to them is a failure, and nothing is dropped.
      {R"({"match":{"path":"/v1/events"},"status":413})", "server answered 413", 0, 2'500},
      // The HTTP client sends again once when a reused connection closes without an answer.
      {R"({"match":{"path":"/v1/events"},"action":"drop","times":2})", "network error", 0, 2'500},
      {R"({"match":{"path":"/v1/events"},"action":"drop_after_head"})", "network error", 0, 2'500},
      // An answer that cannot be read counts as one more failure: the back-off keeps growing.
      {R"({"match":{"path":"/v1/events"},"status":200,"body":"{\"results\":[]}"})", "unreadable answer", 0, 2'500},
      {R"({"match":{"path":"/v1/events"},"status":200,"body":"not json"})", "unreadable answer", 3, 20'000},
      {R"({"match":{"path":"/v1/me/settings"},"action":"drop","times":2})", "network error", 0, 2'500},
  };
  const auto ids = record(3);
  for (const auto& c : cases) {
    service_.script(c.script);
    UploadState state;
    state.backoff.failures = c.failures_before;
    const RoundOutcome outcome = round(state);
    EXPECT_EQ(outcome, (RoundOutcome{true, c.error})) << c.script;
    EXPECT_EQ(pending_count(), 3) << c.script;
    EXPECT_EQ(state.backoff.failures, c.failures_before + 1) << c.script;
    ASSERT_TRUE(state.backoff.retry) << c.script;
    EXPECT_EQ(state.backoff.retry->wall_ms, clock_->now_ms() + c.waited_ms) << c.script;
    EXPECT_EQ(state.backoff.left_ms(*clock_), c.waited_ms) << c.script;
  }
  EXPECT_TRUE(service_ids().empty());
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_EQ(service_ids(), ids);
}

TEST_F(UploadTest, ResentEventsComeBackAsDuplicatesAndCountAsUploaded) {
  const auto ids = record(5);
  UploadState state;
  ASSERT_EQ(round(state), RoundOutcome{});
  {
    // As if the program had ended after sending, before it stored the answer.
    auto db = outbox_->lock();
    ASSERT_TRUE(db->connection.execute("UPDATE outbox_events SET uploaded_at_ms = NULL, server_seq = NULL"));
  }
  ASSERT_EQ(pending_count(), 5);
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_EQ(pending_count(), 0);
  const auto report = service_.events();
  EXPECT_EQ(report["created"], 5);
  EXPECT_EQ(report["duplicate"], 5);
  EXPECT_EQ(service_ids(), ids);
}

TEST_F(UploadTest, RefusedRowsLeaveTheQueueWithALogLine) {
  const auto ids = record(4);
  service_.control("POST", "/events/reject", R"({"ids":[")" + ids[1] + R"("],"reason":"too_old"})");
  service_.control("POST", "/events/reject", R"({"ids":[")" + ids[2] + R"("],"reason":"a reason of tomorrow"})");
  log::Capture logs;
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_THAT(rows(), ElementsAre(std::pair{ids[0], true}, std::pair{ids[3], true}));
  EXPECT_TRUE(logs.contains(log::Level::Warn, kUploadLogTarget, "server refused 2 event(s) (dropped, A28)"));
  EXPECT_THAT(service_ids(), ElementsAre(ids[0], ids[3]));
}

TEST_F(UploadTest, TheServicesPauseReachesTheTrackerOnTheLocalClock) {
  service_.control("PATCH", "/settings", R"({"settings":{"tracking":{"paused":true,"changed_at":"2024-05-01T08:00:00.000Z"}}})");
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  const auto handed = tracker_.server_tracking();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_TRUE(handed[0].paused);
  // Moved by how far this computer's clock is ahead of the service's Date header (under a second here).
  ASSERT_TRUE(handed[0].changed_at.has_value());
  EXPECT_GE(*handed[0].changed_at, 1'714'550'400'000 - 1'000);
  EXPECT_LE(*handed[0].changed_at, 1'714'550'400'000 + 2'000);
}

TEST_F(UploadTest, ALocalPauseIsSavedOnTheServiceAndConfirmedToTheTracker) {
  tracker_.set_pending(true);
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  auto patches = service_.requests("?method=PATCH&path=/v1/me/settings");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0]["body"], R"({"tracking":{"paused":true}})");
  EXPECT_THAT(tracker_.pause_synced(), ElementsAre(true));
  EXPECT_EQ(service_.control("GET", "/requests?path=/v1/me/settings").json()["requests"].size(), 2u);
}

TEST_F(UploadTest, APauseTheServiceDoesNotTakeOnlyWarnsAndTheEventsStillGo) {
  tracker_.set_pending(false);
  service_.script(R"({"match":{"method":"PATCH","path":"/v1/me/settings"},"status":500})");
  const auto ids = record(2);
  log::Capture logs;
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_TRUE(logs.contains(log::Level::Warn, kUploadLogTarget, "pause not saved on the server (500)"));
  EXPECT_TRUE(tracker_.pause_synced().empty());
  EXPECT_EQ(service_ids(), ids);

  // A tracker that gives no answer holds nothing up either.
  tracker_.answer_pending_pause = false;
  record(1);
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_EQ(pending_count(), 0);
}

// A batch over 1 MiB, which a service may refuse, is split at once, without a back-off; an event that alone makes
// such a body is dropped with a warning, and the others go. No event the program records gets there (50 keywords
// of 100 characters at most): the big one here is a row an earlier build left.
TEST_F(UploadTest, ABatchTooLargeForAnyServiceIsSplitAndOnlyAnOversizedEventDropped) {
  service_.configure(R"({"events_max_body_bytes":1048576})");
  const auto before = record(2);
  const auto big = record(1);
  {
    // Its keywords made many and long, as no build of today stores them.
    auto db = outbox_->lock();
    json::Value data;
    {
      auto statement = db->connection.prepare("SELECT data FROM outbox_events WHERE id = ?1");
      ASSERT_TRUE(statement && statement->bind(1, big[0]) && *statement->step());
      data = *json::parse(*statement->column_text(0));
    }
    data["title_keywords"] = std::vector<std::string>(11'000, std::string(100, 'k'));
    ASSERT_TRUE(db->connection.execute("UPDATE outbox_events SET data = ?1 WHERE id = ?2", {json::to_text(data), big[0]}));
  }
  std::vector<NewEvent> wide;
  for (int i = 0; i < 500; ++i) {
    wide.push_back(NewEvent{clock_->now_ms() - 60'000 + i, 1'000,
                            DesktopWindowData{"code", std::vector<std::string>(50, std::string(100, 'w')), std::nullopt, 1}});
  }
  std::vector<std::string> after;
  {
    auto db = outbox_->lock();
    auto ids = outbox_insert(*db, user_, wide);
    ASSERT_TRUE(ids.has_value());
    after = *ids;
  }
  log::Capture logs;
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  std::vector<std::string> expected = before;
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(service_ids(), expected);
  EXPECT_EQ(pending_count(), 0);
  EXPECT_EQ(rows().size(), expected.size());
  EXPECT_TRUE(logs.contains(log::Level::Warn, kUploadLogTarget, "an event too large for the server was dropped (413)"));
  // Split on every refusal, down to the big one alone, all within the round.
  EXPECT_THAT(batch_sizes(), ::testing::Contains(1u));
  EXPECT_GT(service_.requests("?path=/v1/events").size(), 3u);
  EXPECT_EQ(state.backoff, Backoff{}) << "splitting is no failure";
}

// A service (or a proxy in front of it) that answers 413 to every body: a batch small enough for any service is
// not split at once nor dropped event by event; each refusal is one request, a failure with its back-off, and the
// next round tries half as many.
TEST_F(UploadTest, A413ToASmallBatchDropsNothingAndBacksOff) {
  service_.script(R"({"match":{"path":"/v1/events"},"times":-1,"status":413})");
  const auto ids = record(1'200);
  UploadState state;
  std::vector<size_t> sizes;
  for (size_t expected : {500u, 250u, 125u}) {
    EXPECT_EQ(round(state), (RoundOutcome{true, "server answered 413"}));
    sizes.push_back(expected);
    EXPECT_EQ(batch_sizes(), sizes);
    EXPECT_EQ(pending_count(), 1'200);
  }
  EXPECT_EQ(state.backoff.failures, 3u);
  state.batch_size = 1;
  EXPECT_EQ(round(state), (RoundOutcome{true, "server answered 413"}));
  EXPECT_EQ(pending_count(), 1'200) << "a single small event is not dropped either";

  // Once the service takes bodies again, everything goes, in order and once.
  service_.control("DELETE", "/scripts");
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_EQ(service_ids(), ids);
  EXPECT_EQ(state.backoff, Backoff{});
}

// An outbox in a file of its own, which a program started again opens again, holding one event of about 5 KB that
// the service (taking bodies up to 4 KiB) refuses alone, and three after it.
class RefusedAloneTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    service_.configure(R"({"events_max_body_bytes":4096})");
    reopen();
    claim(user_);
    refused_ = record_wide();
    after_ = record(3);
  }

  void reopen() {
    outbox_.reset();
    auto opened = open_outbox(directory_, clock_, std::make_shared<SeededRandom>(7));
    ASSERT_TRUE(opened) << opened.error().text();
    outbox_.emplace(std::move(*opened));
  }

  std::filesystem::path directory_ = fresh_directory();
  std::string refused_;
  std::vector<std::string> after_;
};

// An event refused alone is set aside ten minutes after its first refusal even when the program started again in
// between: the count and the first refusal's time are the outbox's. Counted from the restart, a program restarted
// every half hour would never get there, and the events after it would wait for ever.
TEST_F(RefusedAloneTest, AnEventRefusedAloneIsSetAsideTenMinutesAfterItsFirstRefusalAcrossARestart) {
  const int64_t first = clock_->now_ms();
  const auto round_at = [&](UploadState& state, int64_t since_first_ms) {
    clock_->advance_ms(first + since_first_ms - clock_->now_ms());
    return round(state);
  };

  UploadState before;
  before.batch_size = 1;  // the event goes alone from the first round on
  EXPECT_EQ(round_at(before, 0), (RoundOutcome{true, "server answered 413"}));
  EXPECT_EQ(round_at(before, 180'000), (RoundOutcome{true, "server answered 413"}));

  reopen();  // the program starts again: the loop's state is new, the outbox the same file
  UploadState restarted;
  for (int64_t since_first_ms : {int64_t{360'000}, int64_t{480'000}, kLoneRefusalSpanBeforeSetAsideMs - 1}) {
    EXPECT_EQ(round_at(restarted, since_first_ms), (RoundOutcome{true, "server answered 413"})) << since_first_ms;
  }
  EXPECT_TRUE(service_ids().empty()) << "refused alone five times, but not yet for ten minutes";
  log::Capture logs;
  EXPECT_EQ(round_at(restarted, kLoneRefusalSpanBeforeSetAsideMs), RoundOutcome{});
  EXPECT_EQ(service_ids(), after_);
  EXPECT_TRUE(logs.contains(log::Level::Warn, kUploadLogTarget,
                            "an event " + refused_ + " was set aside: " + std::string(kSetAsideWhy)));
  EXPECT_EQ(rows().front(), std::pair(refused_, false)) << "kept in the outbox, not uploaded";
  EXPECT_EQ(pending_count(), 0);
}

// The loop's batch size is not kept across a restart, the count of lone refusals is: an event the service refused
// alone goes alone in the first round of a program started again. Sent in a batch of 500 instead, it took a round
// and a back-off per halving (9.8 to 12 minutes in all) to be refused alone again, and a program restarted more
// often than that never set it aside, holding everything behind it back.
TEST_F(RefusedAloneTest, AnEventRefusedAloneGoesAloneInTheFirstRoundAfterARestart) {
  const auto lone_refusals = [&] {
    auto db = outbox_->lock();
    auto statement = db->connection.prepare("SELECT lone_refusals FROM outbox_events WHERE id = ?1");
    EXPECT_TRUE(statement && statement->bind(1, refused_) && *statement->step());
    return statement ? statement->column_int64(0).value_or(-1) : -1;
  };

  UploadState first;
  first.batch_size = 1;
  EXPECT_EQ(round(first), (RoundOutcome{true, "server answered 413"}));
  ASSERT_EQ(lone_refusals(), 1);

  reopen();  // the program starts again: a new loop with its state as at start, over the same outbox file
  UploadState restarted;
  ASSERT_EQ(restarted.batch_size, kMaxBatchEvents);
  EXPECT_EQ(round(restarted), (RoundOutcome{true, "server answered 413"}));
  EXPECT_EQ(batch_sizes(), (std::vector<size_t>{1, 1})) << "sent alone at once";
  EXPECT_EQ(lone_refusals(), 2) << "and counted towards its setting aside";

  // Once the service takes it (alone again), the events after it follow in the same round.
  service_.configure(R"({"events_max_body_bytes":1048576})");
  clock_->advance_ms(restarted.backoff.left_ms(*clock_).value_or(0));
  EXPECT_EQ(round(restarted), RoundOutcome{});
  const auto sizes = batch_sizes();
  ASSERT_GE(sizes.size(), 4u);
  EXPECT_EQ(sizes[2], 1u);
  std::vector<std::string> all{refused_};
  all.insert(all.end(), after_.begin(), after_.end());
  EXPECT_EQ(service_ids(), all);
}

TEST_F(UploadTest, A401IsAnsweredWithOneRefreshAndASecondOneBacksOff) {
  const auto ids = record(2);
  service_.script(R"({"match":{"path":"/v1/events"},"status":401})");
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_EQ(service_ids(), ids);
  EXPECT_EQ(service_.requests("?path=/v1/auth/refresh").size(), 1u);

  record(1);
  service_.script(R"({"match":{"path":"/v1/events"},"status":401,"times":2})");
  EXPECT_EQ(round(state), (RoundOutcome{true, "server answered 401"}));
  EXPECT_EQ(pending_count(), 1);
}

TEST_F(UploadTest, AnExpiredTokenForTheSettingsIsRefreshedAndTheRoundGoesOn) {
  const auto ids = record(1);
  service_.control("POST", "/expire", "{}");
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_EQ(service_ids(), ids);
  const auto settings = service_.requests("?path=/v1/me/settings");
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0]["status"], 401);
  EXPECT_EQ(settings[1]["status"], 200);
}

TEST_F(UploadTest, AnotherAccountsOutboxEndsTheRoundQuietlyAndAsksForTheClaimAgain) {
  record(2);
  claim("01890a5d-ac96-774b-bcce-b302099a8057");
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_TRUE(service_.requests("?path=/v1/events").empty());
  EXPECT_TRUE(claim_retry_->try_take());
  EXPECT_EQ(state.backoff.failures, 0u);
}

TEST_F(UploadTest, AnAnswerThatSettlesNothingIsNotSentAgainAndAgain) {
  service_.script(R"({"match":{"path":"/v1/events"},"times":-1,"status":200,"body":{"server_time":"x","results":[]}})");
  record(3);
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_EQ(service_.requests("?path=/v1/events").size(), 1u);
  EXPECT_EQ(pending_count(), 3);
  EXPECT_EQ(upload_status_snapshot(*status_).last_upload_at_ms, std::nullopt);
}

// The next batch is read while one is in flight and sent as soon as that one is settled. Whatever the second of
// three batches is answered, the batch after it holds what is due then: the same rows again, half of them, only
// the ones the answer left pending, or nothing at all.
TEST_F(UploadTest, WhatComesAfterABatchDependsOnItsAnswerNotOnTheBatchReadAhead) {
  constexpr size_t kEvents = 1'500;
  // (first event's place, events) of each batch the service received, in order.
  using Batches = std::vector<std::pair<size_t, size_t>>;
  const auto partial = [](const std::vector<std::string>& ids) {
    json::Value results = json::Value::array();
    for (size_t i = 500; i < 750; ++i) results.push_back({{"status", "created"}, {"id", ids[i]}, {"seq", std::to_string(i)}});
    return json::Value{{"server_time", "2024-05-01T08:00:00.000Z"}, {"results", results}};
  };
  const struct {
    const char* name;
    json::Value answer;  // of the second batch; null: the answer comes from `partial`
    RoundOutcome outcome;
    Batches batches;
    int64_t pending;
  } cases[] = {
      // Outcomes that carry an error are written out in full: from braces alone GCC 12 at -O3 warns that the
      // table's clean-up may read an optional it never set, a false alarm.
      {"413", {{"status", 413}}, RoundOutcome{true, std::string("server answered 413")}, {{0, 500}, {500, 500}}, 1'000},
      {"401", {{"status", 401}}, {}, {{0, 500}, {500, 500}, {500, 500}, {1'000, 500}}, 0},
      {"results for half", nullptr, {}, {{0, 500}, {500, 500}, {750, 500}, {1'250, 250}}, 0},
      {"results for none", {{"status", 200}, {"body", {{"server_time", "x"}, {"results", json::Value::array()}}}},
       {}, {{0, 500}, {500, 500}}, 1'000},
      {"unreadable", {{"status", 200}, {"body", {{"results", json::Value::array()}}}},
       RoundOutcome{true, std::string("unreadable answer")}, {{0, 500}, {500, 500}}, 1'000},
      {"503", {{"status", 503}}, RoundOutcome{true, std::string("server answered 503")}, {{0, 500}, {500, 500}}, 1'000},
  };
  for (const auto& c : cases) {
    {
      auto db = outbox_->lock();
      ASSERT_TRUE(db->connection.execute("DELETE FROM outbox_events"));
    }
    service_.reset();
    const auto ids = record(kEvents);
    json::Value script = c.answer.is_null() ? json::Value{{"status", 200}, {"body", partial(ids)}} : c.answer;
    script["match"] = {{"path", "/v1/events"}};
    script["skip"] = 1;
    service_.script(script.dump());

    UploadState state;
    EXPECT_EQ(round(state), c.outcome) << c.name;
    Batches batches;
    for (const auto& request : service_.requests("?path=/v1/events")) {
      auto body = json::parse(request["body"].get<std::string>());
      ASSERT_TRUE(body.has_value()) << c.name;
      const auto& events = (*body)["events"];
      const auto first = std::find(ids.begin(), ids.end(), events[0]["id"].get<std::string>());
      batches.emplace_back(static_cast<size_t>(first - ids.begin()), events.size());
    }
    EXPECT_EQ(batches, c.batches) << c.name;
    EXPECT_EQ(pending_count(), c.pending) << c.name;
  }
}

TEST_F(UploadTest, AnOutboxClaimedByAnotherAccountWhileABatchIsInFlightSendsNothingMore) {
  record(1'000);
  service_.script(R"({"match":{"path":"/v1/events"},"delay_ms":1000})");
  UploadState state;
  auto ctx = context();
  auto running = runtime_.spawn(upload_round(ctx, state));
  // The first batch has reached the service, which holds its answer back for a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (service_.requests("?path=/v1/events").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  claim("01890a5d-ac96-774b-bcce-b302099a8057");
  const auto outcome = running.recv();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, RoundOutcome{});
  EXPECT_EQ(service_.requests("?path=/v1/events").size(), 1u);
  EXPECT_TRUE(claim_retry_->try_take());
}

TEST_F(UploadTest, AnEmptyOutboxCostsOneSettingsReadAndPrunesUploadsOlderThanADay) {
  const auto ids = record(3);
  {
    auto db = outbox_->lock();
    const int64_t now = clock_->now_ms();
    ASSERT_TRUE(db->connection.execute("UPDATE outbox_events SET uploaded_at_ms = ?1 WHERE id = ?2", {now - 86'400'001, ids[0]}));
    ASSERT_TRUE(db->connection.execute("UPDATE outbox_events SET uploaded_at_ms = ?1 WHERE id = ?2", {now - 86'400'000, ids[1]}));
    ASSERT_TRUE(db->connection.execute("UPDATE outbox_events SET uploaded_at_ms = ?1 WHERE id = ?2", {now, ids[2]}));
  }
  UploadState state;
  EXPECT_EQ(round(state), RoundOutcome{});
  EXPECT_THAT(rows(), ElementsAre(std::pair{ids[1], true}, std::pair{ids[2], true}));
  std::vector<std::string> paths;
  for (const auto& request : service_.requests()) paths.push_back(request["path"].get<std::string>());
  EXPECT_THAT(paths, ElementsAre("/v1/me/settings"));
}

TEST_F(UploadTest, SignedOutEndsTheRoundWithoutBackOff) {
  record(1);
  quv::test::block_on(runtime_, client_->session().sign_out_session(host::SignOutReason::SignedOut));
  const auto before = service_.requests().size();
  UploadState state;
  EXPECT_EQ(round(state), (RoundOutcome{false, "signed out"}));
  EXPECT_EQ(service_.requests().size(), before);
  EXPECT_FALSE(state.backoff.retry.has_value());
}

}  // namespace
}  // namespace quv::app::testing
