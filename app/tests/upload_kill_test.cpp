// An uploading process killed at random points, a few hundred times over, loses no event and has none counted twice,
// also while the service answers 413 or 503 to everything: what the service stored in the end is exactly what the
// outbox stored, in the outbox's order, each event created once, the re-sent ones answered as duplicates.
//
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/tests/fixed_tokens.hpp"
#include "app/tests/kill_fixture.hpp"
#include "app/tests/tracker_fixture.hpp"
#include "app/upload/upload_round.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::testing::upload_kill_test {
namespace {

constexpr int kKills = 300;

struct Uploader {
  Uploader(Outbox outbox, const std::string& base_url, const std::string& token, const std::string& user)
      : outbox(std::move(outbox)), user(user) {
    tokens = std::make_shared<FixedTokens>(token, user);
    api = host::ApiClient::create(tokens, base_url, "1.1.1");
    // A tracker that is gone: the round's messages to it are dropped, its question answered with nothing.
    tracker = sync::make_channel<TrackerCommand>().sender;
  }
  RoundOutcome round() {
    UploadContext context{runtime, api, tokens, outbox, tracker, status, system_clock(), [] { return 0.0; }, {}};
    return quv::test::block_on(runtime, upload_round(context, state));
  }

  sync::Runtime runtime{sync::RuntimeOptions{1, 1}};
  Outbox outbox;
  std::string user;
  std::shared_ptr<FixedTokens> tokens;
  std::shared_ptr<host::ApiClient> api;
  TrackerSender tracker;
  std::shared_ptr<UploadStatusSlot> status = std::make_shared<UploadStatusSlot>();
  UploadState state;
};

// The uploading process, forked from the test while it runs no thread but the stand-in's output reader (which
// holds no lock while it waits): records events and uploads them, round after round, until it is killed. It never
// returns into the test.
[[noreturn]] void record_and_upload(const std::filesystem::path& directory, const std::string& base_url,
                                    const quv::testing::StandInSession& session, unsigned seed, int ready) {
  auto opened = open_outbox(directory);
  if (!opened) ::_exit(3);
  Uploader uploader(*opened, base_url, session.access_token, session.user_id);
  std::mt19937 random(seed);
  if (::write(ready, "r", 1) != 1) ::_exit(3);
  for (;;) {
    std::vector<NewEvent> events;
    const int64_t now = quv::now_ms();
    const int count = std::uniform_int_distribution<int>(1, 40)(random);
    for (int i = 0; i < count; ++i) {
      events.push_back(NewEvent{now - 60'000 + i, 1'000,
                                DesktopWindowData{"app" + std::to_string(random() % 7), {}, std::nullopt, 1}});
    }
    {
      auto db = uploader.outbox.lock();
      if (!outbox_insert(*db, uploader.user, events)) ::_exit(3);
    }
    uploader.round();
  }
}

TEST(UploadKill, KillingAnUploadingProcessLosesNothingAndCountsNothingTwice) {
  quv::testing::StandIn service;
  const auto session = service.sign_in();
  const auto directory = fresh_directory();
  {
    auto outbox = open_outbox(directory);
    ASSERT_TRUE(outbox.has_value());
    auto db = outbox->lock();
    ASSERT_TRUE(outbox_claim(*db, session.user_id));
  }

  std::mt19937 random(20'240'501);
  // For part of the time the service answers every batch 413, then 503: nothing may be dropped for either.
  for (const auto& phase : failing_service_phases(kKills, R"({"method":"POST","path":"/v1/events"})")) {
    service.control("DELETE", "/scripts");
    if (phase.script) service.script(*phase.script);
    kill_at_random_points(phase.kills, random, std::chrono::microseconds(60'000), [&] {
      const auto seed = static_cast<unsigned>(random());
      return fork_until_ready([&, seed](int ready) { record_and_upload(directory, service.base_url(), session, seed, ready); });
    });
    if (HasFatalFailure()) return;
  }
  const size_t sent_batches = service.requests("?path=/v1/events").size();

  // What is left goes up once no one is killed any more.
  auto outbox = open_outbox(directory);
  ASSERT_TRUE(outbox.has_value());
  Uploader uploader(*outbox, service.base_url(), session.access_token, session.user_id);
  for (int round = 0; round < 5 && [&] { auto db = outbox->lock(); return *outbox_pending_count(*db); }() > 0; ++round) {
    EXPECT_EQ(uploader.round(), RoundOutcome{});
  }

  std::vector<std::string> stored;
  {
    auto db = outbox->lock();
    auto statement = db->connection.prepare("SELECT id, uploaded_at_ms IS NULL FROM outbox_events ORDER BY seq");
    ASSERT_TRUE(statement.has_value());
    while (*statement->step()) {
      stored.push_back(*statement->column_text(0));
      EXPECT_EQ(*statement->column_int64(1), 0) << "still pending: " << stored.back();
    }
  }
  const json::Value report = service.events();
  std::vector<std::string> received;
  for (const auto& event : report["events"]) received.push_back(event["id"].get<std::string>());
  ASSERT_GT(stored.size(), 0u);
  EXPECT_EQ(received, stored) << "the service's events differ from the outbox's";
  EXPECT_EQ(report["created"].get<size_t>(), stored.size());
  EXPECT_EQ(report["rejected"], 0);
  // Some kills fall between the service's answer and the outbox's update: those events came again.
  EXPECT_GT(report["duplicate"].get<int64_t>(), 0);
  std::cout << "kills: " << kKills << ", events: " << stored.size() << ", batches: " << report["batches"]
            << ", answered as duplicates: " << report["duplicate"] << ", batches sent in all: " << sent_batches << "\n";
}

}  // namespace
}  // namespace quv::app::testing::upload_kill_test
