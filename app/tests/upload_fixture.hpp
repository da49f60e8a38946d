// The upload against the stand-in service: a session signed in through the service client, the application's API
// caller, an outbox in a fresh directory, and a tracker stand-in that records its commands and answers the
// question about a pending pause.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/recording_tracker.hpp"
#include "app/tests/tracker_fixture.hpp"
#include "app/upload/upload_loop.hpp"
#include "app/upload/upload_round.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/net/api_client.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::testing {

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Events near the real time, so that the service neither finds them too old nor in the future.
    clock_ = std::make_shared<ManualClock>(now_ms(), 0);
    outbox_.emplace(open_test_outbox(clock_));
    user_ = sign_in("");
    claim(user_);
  }

  // Signs `email` (the demo account when empty) in through the session store; its user id.
  std::string sign_in(std::string_view email) {
    auto session = service_.sign_in(email);
    auto tokens = host::read_auth_tokens(session.answer.dump());
    EXPECT_TRUE(tokens.has_value());
    auto& store = client_->session();
    quv::test::block_on(runtime_, store.load_session());
    EXPECT_TRUE(quv::test::block_on(runtime_, store.save_session(*tokens, client_->now_ms(), std::nullopt)));
    return session.user_id;
  }

  void claim(std::string_view user) {
    auto db = outbox_->lock();
    ASSERT_TRUE(outbox_claim(*db, user));
  }

  // Stores `count` window events of `user` (the signed-in one when empty); their ids in order.
  std::vector<std::string> record(size_t count, std::string app = "code", std::string user = {}) {
    std::vector<NewEvent> events;
    const int64_t start = clock_->now_ms() - 3'600'000;
    for (size_t i = 0; i < count; ++i) {
      events.push_back(NewEvent{start + static_cast<int64_t>(i) * 1'000, 1'000,
                                DesktopWindowData{app, {"notes"}, std::nullopt, 1}});
    }
    auto db = outbox_->lock();
    auto ids = outbox_insert(*db, user.empty() ? user_ : user, events);
    EXPECT_TRUE(ids.has_value());
    return ids ? *ids : std::vector<std::string>{};
  }

  // Stores one valid event of about 5 KB, the most keywords of the longest kind an event may carry; its id.
  std::string record_wide() {
    const NewEvent wide{clock_->now_ms() - 7'200'000, 1'000,
                        DesktopWindowData{"code", std::vector<std::string>(50, std::string(100, 'k')), std::nullopt, 1}};
    auto db = outbox_->lock();
    auto ids = outbox_insert(*db, user_, std::vector{wide});
    EXPECT_TRUE(ids.has_value());
    return ids ? ids->front() : std::string();
  }

  int64_t pending_count() {
    auto db = outbox_->lock();
    auto count = outbox_pending_count(*db);
    return count ? *count : -1;
  }
  // Every row's id with whether it is uploaded, in outbox order.
  std::vector<std::pair<std::string, bool>> rows() {
    auto db = outbox_->lock();
    auto statement = db->connection.prepare("SELECT id, uploaded_at_ms IS NOT NULL FROM outbox_events ORDER BY seq");
    std::vector<std::pair<std::string, bool>> out;
    while (statement && *statement->step()) out.emplace_back(*statement->column_text(0), *statement->column_int64(1) != 0);
    return out;
  }

  // The ids the service stored for the demo account, in the order it stored them.
  std::vector<std::string> service_ids(std::string_view email = {}) {
    std::vector<std::string> ids;
    const json::Value report = service_.events(email);
    for (const auto& event : report["events"]) ids.push_back(event["id"].get<std::string>());
    return ids;
  }
  // The sizes of the batches the service received, in order.
  std::vector<size_t> batch_sizes() {
    std::vector<size_t> sizes;
    for (const auto& request : service_.requests("?path=/v1/events")) {
      auto body = json::parse(request["body"].get<std::string>());
      sizes.push_back(body ? (*body)["events"].size() : 0);
    }
    return sizes;
  }

  UploadContext context() {
    return UploadContext{runtime_, api_, tokens_, *outbox_, tracker_.sender(), status_, clock_, [] { return 0.0; }, claim_retry_};
  }
  RoundOutcome round(UploadState& state) {
    auto ctx = context();
    return quv::test::block_on(runtime_, upload_round(ctx, state));
  }

  quv::testing::StandIn service_;
  sync::Runtime runtime_;
  std::shared_ptr<quv::test::FakeVault> vault_ = std::make_shared<quv::test::FakeVault>();
  std::shared_ptr<host::ServiceClient> client_ =
      *host::ServiceClient::create("1.1.1", service_.base_url(), vault_, runtime_);
  std::shared_ptr<host::HostTokenProvider> tokens_ = std::make_shared<host::HostTokenProvider>(client_);
  std::shared_ptr<host::ApiClient> api_ = host::ApiClient::create(tokens_, service_.base_url(), "1.1.1");
  std::shared_ptr<ManualClock> clock_;
  std::optional<Outbox> outbox_;
  RecordingTracker tracker_;
  std::shared_ptr<UploadStatusSlot> status_ = std::make_shared<UploadStatusSlot>();
  std::shared_ptr<sync::Notify> claim_retry_ = std::make_shared<sync::Notify>();
  std::string user_;
};

}  // namespace quv::app::testing
