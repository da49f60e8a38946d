// The back-off rule, the batch body and the reading of the service's batch answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/upload/backoff.hpp"
#include "app/upload/event_batch.hpp"

namespace quv::app {
namespace {

TEST(UploadBackoff, DelaysLieInTheUpperHalfOfTheirCap) {
  const struct {
    uint32_t failures;
    int64_t low;
    int64_t high;
  } cases[] = {
      {0, 2'500, 4'999},        {1, 5'000, 9'999},       {2, 10'000, 19'999},
      {3, 20'000, 39'999},      {4, 40'000, 79'999},     {5, 80'000, 159'999},
      {6, 150'000, 299'999},    {30, 150'000, 299'999},  {4'294'967'295u, 150'000, 299'999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backoff_delay_ms(c.failures, 0.0), c.low) << c.failures;
    EXPECT_EQ(backoff_delay_ms(c.failures, 0.9999999), c.high) << c.failures;
  }
  // Out-of-range jitter is clamped; a NaN counts as 0.
  EXPECT_EQ(backoff_delay_ms(0, -3.0), 2'500);
  EXPECT_EQ(backoff_delay_ms(0, 7.0), 5'000);
  EXPECT_EQ(backoff_delay_ms(0, std::numeric_limits<double>::quiet_NaN()), 2'500);
}

TEST(UploadBackoff, FailuresCountUpWithoutWrappingAndTheRetryTimeSaturates) {
  ManualClock clock(1'000, 70);
  UploadState state;
  auto outcome = upload_fail(state, "timed out", clock, [] { return 0.5; });
  EXPECT_EQ(outcome, (RoundOutcome{true, "timed out"}));
  EXPECT_EQ(state.backoff.failures, 1u);
  EXPECT_EQ(state.backoff.retry, (RetryTime{1'000 + 3'750, 70 + 3'750}));

  state.backoff.failures = std::numeric_limits<uint32_t>::max();
  clock.set_now_ms(std::numeric_limits<int64_t>::max() - 10);
  upload_fail(state, "x", clock, [] { return 0.0; });
  EXPECT_EQ(state.backoff.failures, std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(state.backoff.retry->wall_ms, std::numeric_limits<int64_t>::max());

  // A clock before 1970 counts as 0.
  clock.set_now_ms(-5'000);
  upload_fail(state, "x", clock, [] { return 0.0; });
  EXPECT_EQ(state.backoff.retry->wall_ms, 150'000);
}

// The wait follows the steady clock alone: the wall clock set back a day, or on a day, changes nothing.
TEST(UploadBackoff, TheWaitFollowsTheSteadyClockWhateverTheWallClockDoes) {
  ManualClock clock(1'714'550'400'000, 5'000);
  Backoff backoff;
  EXPECT_EQ(backoff.left_ms(clock), std::nullopt);
  backoff.fail(clock, 0.0);
  EXPECT_EQ(backoff.left_ms(clock), 2'500);
  clock.set_now_ms(1'714'550'400'000 - 86'400'000);
  EXPECT_EQ(backoff.left_ms(clock), 2'500);
  clock.set_now_ms(1'714'550'400'000 + 86'400'000);
  EXPECT_EQ(backoff.left_ms(clock), 2'500);
  clock.advance_ms(2'000);
  EXPECT_EQ(backoff.left_ms(clock), 500);
  clock.advance_ms(1'000);
  EXPECT_EQ(backoff.left_ms(clock), 0);
  backoff.clear();
  EXPECT_EQ(backoff, Backoff{});
}

// Retry-After lengthens the wait up to an hour and never shortens it.
TEST(UploadBackoff, RetryAfterLengthensTheWaitUpToAnHour) {
  const struct {
    std::optional<int64_t> retry_after_ms;
    int64_t waited_ms;
  } cases[] = {
      {std::nullopt, 2'500}, {1'000, 2'500}, {60'000, 60'000}, {-5, 2'500}, {86'400'000, kLongestRetryAfterMs},
  };
  for (const auto& c : cases) {
    ManualClock clock(1'000'000, 0);
    Backoff backoff;
    backoff.fail(clock, 0.0, c.retry_after_ms);
    EXPECT_EQ(backoff.left_ms(clock), c.waited_ms) << c.retry_after_ms.value_or(-1);
    EXPECT_EQ(backoff.retry->wall_ms, 1'000'000 + c.waited_ms);
  }
}

TEST(UploadBackoff, TheJitterIsSpreadOverZeroToOne) {
  double low = 1.0;
  double high = 0.0;
  for (int i = 0; i < 2'000; ++i) {
    const double r = upload_jitter();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_LT(low, 0.05);
  EXPECT_GT(high, 0.95);
}

PendingRow row(int64_t seq, std::string app) {
  return PendingRow{seq, EventItem{"0190f3a4-5b6c-7d8e-9f01-23456789ab" + std::to_string(10 + seq), 1'714'550'400'000,
                                   60'000, DesktopWindowData{std::move(app), {"roadmap"}, std::nullopt, 1}}};
}

TEST(EventBatchBody, IsTheEventTextsInOutboxOrderInsideItsFrame) {
  EventBatch batch;
  EXPECT_TRUE(batch.offer(row(1, "code")));
  EXPECT_TRUE(batch.offer(PendingRow{2, EventItem{"0190f3a4-5b6c-7d8e-9f01-23456789ab12", 1'714'550'460'000, 0,
                                                  DesktopAfkData{AfkStatus::Locked}}}));
  EXPECT_EQ(batch.body(),
            R"({"events":[{"id":"0190f3a4-5b6c-7d8e-9f01-23456789ab11","started_at":"2024-05-01T08:00:00.000Z",)"
            R"("duration_ms":60000,"source":"desktop_window","data":{"app":"code","title_keywords":["roadmap"],)"
            R"("domain":null,"monitor":1}},{"id":"0190f3a4-5b6c-7d8e-9f01-23456789ab12",)"
            R"("started_at":"2024-05-01T08:01:00.000Z","duration_ms":0,"source":"desktop_afk",)"
            R"("data":{"status":"locked"}}]})");
  ASSERT_EQ(batch.rows().size(), 2u);
  EXPECT_EQ(batch.rows()[1].seq, 2);
}

TEST(EventBatchBody, TheSizeRuleStopsAtThreeMebibytesButAlwaysTakesTheFirstRow) {
  // Each text is its app plus about 180 bytes of frame.
  const std::string huge(kMaxBatchBytes, 'a');
  EventBatch alone;
  EXPECT_TRUE(alone.offer(row(1, huge)));
  EXPECT_FALSE(alone.offer(row(2, "code")));
  EXPECT_EQ(alone.size(), 1u);

  EventBatch filling;
  EXPECT_TRUE(filling.offer(row(1, std::string(kMaxBatchBytes / 2, 'a'))));
  EXPECT_TRUE(filling.offer(row(2, std::string(kMaxBatchBytes / 2 - 600, 'b'))));
  EXPECT_FALSE(filling.offer(row(3, std::string(600, 'c'))));
  EXPECT_EQ(filling.size(), 2u);
  EXPECT_LE(filling.body().size(), kMaxBatchBytes);
}

// A row the service has refused alone goes alone again, wherever the read meets it; rows counted as never refused
// alone (or with a count below 0, which is no refusal) fill the batch as usual.
TEST(EventBatchBody, ARowRefusedAloneBeforeGoesAlone) {
  const auto refused = [](int64_t seq, int64_t lone_refusals) {
    PendingRow r = row(seq, "code");
    r.lone_refusals = lone_refusals;
    return r;
  };
  const struct {
    const char* name;
    std::vector<int64_t> lone_refusals;  // of the rows offered, seq 1, 2, ...
    size_t taken;
  } cases[] = {
      {"at the head", {1, 0, 0}, 1},
      {"after others", {0, 0, 3, 0}, 2},
      {"never", {0, 0, 0}, 3},
      {"a damaged negative count", {-2, 0}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventBatch batch;
    size_t taken = 0;
    for (size_t i = 0; i < c.lone_refusals.size(); ++i) {
      if (!batch.offer(refused(static_cast<int64_t>(i) + 1, c.lone_refusals[i]))) break;
      ++taken;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(batch.size(), c.taken);
    EXPECT_TRUE(json::parse(batch.body())) << "only whole rows are in the body";
  }
}

TEST(EventBatchAnswer, ReadsEachResultOrRefusesTheWholeAnswer) {
  const struct {
    const char* body;
    bool readable;
  } cases[] = {
      {R"({"server_time":"t","results":[]})", true},
      {R"( ["t", [{"status":"created","id":"a","seq":"1"}]] )", true},
      {R"({"results":[],"server_time":"t","more":{"x":[1]}})", true},
      {R"({"results":[]})", false},
      {R"({"server_time":"t","results":[],"server_time":"u"})", false},
      {R"({"server_time":"t","results":[]} x)", false},
      {R"(["t"])", false},
      {R"({"server_time":1,"results":[]})", false},
      {R"({"server_time":"t","results":{}})", false},
      {R"({"server_time":"t","results":[{"status":"created","id":"a"}]})", false},
      {R"({"server_time":"t","results":[{"status":"created","id":"a","seq":1}]})", false},
      {R"({"server_time":"t","results":[{"status":"stored","id":"a","seq":"1"}]})", false},
      {R"({"server_time":"t","results":[{"id":"a","seq":"1"}]})", false},
      {R"({"server_time":"t","results":[{"status":"rejected","id":"a"}]})", false},
      {R"({"server_time":"t","results":[{"status":"rejected","id":5,"error":"invalid"}]})", false},
      {R"({"server_time":"t","results":["created"]})", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_event_batch_response(c.body).has_value(), c.readable) << c.body;
}

TEST(EventBatchAnswer, ResultsCarryTheirIdsSequencesAndReasons) {
  auto read = read_event_batch_response(
      R"({"server_time":"t","results":[{"status":"duplicate","id":"A","seq":"9","extra":true},)"
      R"({"error":"in_future","status":"rejected"},{"status":"rejected","id":null,"error":"too_old"},)"
      R"({"status":"rejected","id":"b","error":"quota"},{"status":"rejected","id":"c","error":"id_conflict"}]})");
  ASSERT_TRUE(read.has_value());
  const auto& results = read->results;
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[0].status, EventResultStatus::Duplicate);
  EXPECT_EQ(results[0].id, "A");
  EXPECT_EQ(results[0].seq, "9");
  EXPECT_EQ(results[1].id, std::nullopt);
  EXPECT_EQ(results[1].error, RejectReason::InFuture);
  EXPECT_EQ(results[2].id, std::nullopt);
  EXPECT_EQ(results[3].error, RejectReason::Unknown);
  EXPECT_EQ(results[4].error, RejectReason::IdConflict);
}

}  // namespace
}  // namespace quv::app
