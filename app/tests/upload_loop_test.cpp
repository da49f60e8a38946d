// The upload loop against the stand-in service: when rounds run, and what "upload://status" says after each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/tests/upload_fixture.hpp"
#include "app/tracking/recording_emitter.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::testing {
namespace {

using namespace std::chrono_literals;

class UploadLoopTest : public UploadTest {
 protected:
  void start() {
    status_ = start_upload(runtime_, UploadLoopInputs{emitter_, api_, tokens_, *outbox_, tracker_.sender(), wake_,
                                                      claim_retry_, clock_, [] { return 0.0; }});
  }
  // The payloads of "upload://status", once there are `count` of them.
  std::vector<std::string> published(size_t count) {
    // Only a hang is caught: a round on a machine loaded many times over may take a minute.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (emitter_->payloads(kUploadStatusEvent).size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return emitter_->payloads(kUploadStatusEvent);
  }
  size_t requests_to(const std::string& path) { return service_.requests("?path=" + path).size(); }

  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<UploadWake> wake_ = std::make_shared<UploadWake>();
};

TEST_F(UploadLoopTest, NothingIsSentBeforeTheFirstWakeUp) {
  const auto ids = record(2);
  start();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(service_.requests().empty());
  wake_->notify_one();
  EXPECT_THAT(published(1), ::testing::ElementsAre(R"({"last_upload_at_ms":)" + std::to_string(clock_->now_ms()) +
                                                   R"(,"last_error":null,"retry_at_ms":null,"set_aside":null})"));
  EXPECT_EQ(service_ids(), ids);
}

TEST_F(UploadLoopTest, AWakeUpGivenBeforeTheLoopWaitsIsNotLost) {
  wake_->notify_one();
  start();
  EXPECT_EQ(published(1).size(), 1u);
  EXPECT_EQ(requests_to("/v1/me/settings"), 1u);
}

TEST_F(UploadLoopTest, ABackOffHoldsRoundsUntilItsTimeWhateverRetryAfterSays) {
  record(1);
  service_.script(R"({"match":{"path":"/v1/events"},"status":429,"headers":{"retry-after":"1"}})");
  start();
  wake_->notify_one();
  const int64_t failed_at = clock_->now_ms();
  EXPECT_EQ(published(1).back(), R"({"last_upload_at_ms":null,"last_error":"server answered 429","retry_at_ms":)" +
                                     std::to_string(failed_at + 2'500) + R"(,"set_aside":null})");

  // A wake-up during the back-off is used up without a round, also once Retry-After has passed.
  std::this_thread::sleep_for(1'100ms);
  wake_->notify_one();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(requests_to("/v1/me/settings"), 1u);
  EXPECT_EQ(published(1).size(), 1u);

  clock_->advance_ms(2'500);
  wake_->notify_one();
  EXPECT_EQ(published(2).back(), R"({"last_upload_at_ms":)" + std::to_string(clock_->now_ms()) +
                                     R"(,"last_error":null,"retry_at_ms":null,"set_aside":null})");
  EXPECT_EQ(pending_count(), 0);
}

// A service that asks for a minute gets a minute, whatever wakes the loop meanwhile; the wait runs on the steady
// clock, so a wall clock set back a day neither stretches it nor, set on, cuts it short.
TEST_F(UploadLoopTest, RetryAfterIsHonouredOnTheSteadyClock) {
  record(1);
  service_.script(R"({"match":{"path":"/v1/events"},"status":503,"headers":{"retry-after":"60"}})");
  start();
  wake_->notify_one();
  const int64_t failed_at = clock_->now_ms();
  EXPECT_EQ(published(1).back(), R"({"last_upload_at_ms":null,"last_error":"server answered 503","retry_at_ms":)" +
                                     std::to_string(failed_at + 60'000) + R"(,"set_aside":null})");
  const auto wake_and_settle = [&] {
    wake_->notify_one();
    std::this_thread::sleep_for(300ms);
  };
  clock_->advance_ms(2'500);  // past the back-off's own band, not past Retry-After
  wake_and_settle();
  clock_->set_now_ms(clock_->now_ms() + 86'400'000);  // the wall clock put on a day
  wake_and_settle();
  EXPECT_EQ(requests_to("/v1/events"), 1u);
  EXPECT_EQ(published(1).size(), 1u);

  clock_->set_now_ms(failed_at - 86'400'000);  // and back a day
  clock_->advance_ms(57'500);
  wake_->notify_one();
  EXPECT_EQ(published(2).size(), 2u);
  EXPECT_EQ(requests_to("/v1/events"), 2u);
  EXPECT_EQ(pending_count(), 0);
}

TEST_F(UploadLoopTest, WakeUpsDuringARoundLeadToExactlyOneMoreRound) {
  service_.script(R"({"match":{"path":"/v1/me/settings"},"delay_ms":600})");
  start();
  wake_->notify_one();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (requests_to("/v1/me/settings") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  for (int i = 0; i < 3; ++i) wake_->notify_one();
  EXPECT_EQ(published(2).size(), 2u);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(requests_to("/v1/me/settings"), 2u);
  EXPECT_EQ(published(2).size(), 2u);
}

TEST_F(UploadLoopTest, ASignedOutRoundPublishesItsErrorWithoutARetryTime) {
  quv::test::block_on(runtime_, client_->session().sign_out_session(host::SignOutReason::SignedOut));
  start();
  wake_->notify_one();
  EXPECT_THAT(published(1),
              ::testing::ElementsAre(R"({"last_upload_at_ms":null,"last_error":"signed out","retry_at_ms":null,"set_aside":null})"));
}

// A service (or a proxy in front of it) whose limit lies under one small event's size refuses that event alone in
// every round for ever. It is set aside after five such rounds over ten minutes: kept in the outbox, no longer sent,
// logged once and counted in the status, and every event after it goes.
TEST_F(UploadLoopTest, AnEventRefusedAloneForTenMinutesIsSetAsideAndTheRestGoes) {
  service_.configure(R"({"events_max_body_bytes":4096})");
  const std::string refused = record_wide();
  const auto after = record(20);
  log::Capture logs;
  start();
  // Every round ends with the back-off until the event is set aside; the clock is moved past each one.
  size_t rounds = 0;
  while (rounds < 15 && (rounds == 0 || published(rounds).back().find("server answered 413") != std::string::npos)) {
    clock_->advance_ms(180'000);
    wake_->notify_one();
    ++rounds;
    ASSERT_EQ(published(rounds).size(), rounds);
  }
  EXPECT_EQ(published(rounds).back(), R"({"last_upload_at_ms":)" + std::to_string(clock_->now_ms()) +
                                          R"(,"last_error":null,"retry_at_ms":null,"set_aside":{"count":1,"why":")" +
                                          std::string(kSetAsideWhy) + R"("}})");
  EXPECT_EQ(service_ids(), after);
  const auto sent_alone = [&] {
    size_t alone = 0;
    for (const auto& request : service_.requests("?path=/v1/events")) {
      const auto body = json::parse(request["body"].get<std::string>());
      if ((*body)["events"].size() == 1 && (*body)["events"][0]["id"] == refused) ++alone;
    }
    return alone;
  };
  // Halved from 21 down to the event alone (four rounds), which was then refused alone in five.
  EXPECT_EQ(sent_alone(), kLoneRefusalsBeforeSetAside);
  EXPECT_EQ(rounds, 9u);
  EXPECT_EQ(pending_count(), 0);
  const auto kept = rows();
  ASSERT_EQ(kept.size(), 21u);
  EXPECT_EQ(kept.front(), std::pair(refused, false)) << "still in the outbox, not uploaded";
  const auto records = logs.records();
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const log::Record& record) { return record.message.find("set aside") != std::string::npos; }),
            1);
  EXPECT_TRUE(logs.contains(log::Level::Warn, kUploadLogTarget,
                            "an event " + refused + " was set aside: " + std::string(kSetAsideWhy)));

  // Later rounds neither send it again nor forget to say it waits.
  record(1);
  wake_->notify_one();
  EXPECT_THAT(published(rounds + 1).back(), ::testing::HasSubstr(R"("set_aside":{"count":1,)"));
  EXPECT_EQ(sent_alone(), kLoneRefusalsBeforeSetAside);
  EXPECT_EQ(service_ids().size(), 21u);
}

TEST_F(UploadLoopTest, EventsTheTrackerRecordsReachTheServiceInOrderAtItsFlushes) {
  start();
  auto store = std::make_shared<MemoryStore>();
  FakeSources fakes;
  TrackerSources sources = fakes.make();
  Tracker tracker = make_tracker(TrackerApp{store, emitter_}, *outbox_, wake_, std::make_shared<TrackerStatusSlot>(),
                                 clock_, settings::DesktopSettings{}, clock_->now_ms());
  ASSERT_TRUE(handle_tracker_command(tracker, tracker_command::Session{user_}));
  const char* apps[] = {"Code.exe", "firefox.exe", "Slack.exe"};
  // Three minutes in five-second ticks, another application in front every 20 seconds.
  for (int tick = 1; tick <= 36; ++tick) {
    clock_->advance_ms(5'000);
    fakes.window->result = std::optional<WindowSample>(WindowSample{apps[(tick / 4) % 3], "notes", 1});
    TickResult result = tracker_tick(tracker.state, sources, clock_->now_ms());
    after_tick(tracker, result, clock_->now_ms());
  }
  // Each flush woke the loop; wait until everything flushed so far is up.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while ((pending_count() != 0 || service_ids().empty()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  std::vector<std::string> stored;
  for (const auto& [id, uploaded] : rows()) {
    EXPECT_TRUE(uploaded) << id;
    stored.push_back(id);
  }
  EXPECT_GE(stored.size(), 6u);
  EXPECT_EQ(service_ids(), stored);
  const json::Value first = service_.events()["events"][0];
  EXPECT_EQ(first["source"], "desktop_window");
  EXPECT_EQ(first["data"]["app"], "code");
}

}  // namespace
}  // namespace quv::app::testing
