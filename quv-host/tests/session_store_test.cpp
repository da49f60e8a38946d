#include "quv-host/session/session_store.hpp"

#include "quv-core/log/log.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "quv-host/tests/support/loopback_http_server.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <latch>

namespace quv::host::session_store_test {
namespace {

using quv::test::block_on;
using quv::test::FakeVault;
using quv::test::LoopbackHttpServer;
using quv::test::ScriptedAnswer;
namespace asio = boost::asio;

constexpr int64_t kStart = 1'700'000'000'000;
const std::string kRefresh = "r-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

std::string tokens_json(const std::string& access, const std::string& refresh = kRefresh,
                        const std::string& user = "u-1", const std::string& device = "d-1") {
  return R"({"access_token":")" + access + R"(","access_expires_at":"later","refresh_token":")" + refresh +
         R"(","refresh_expires_at":"2031-01-01T00:00:00Z","user":{"id":")" + user + R"("},"device_id":")" + device +
         R"("})";
}

AuthTokens tokens(const std::string& access, const std::string& refresh = kRefresh, const std::string& user = "u-1",
                  const std::string& device = "d-1") {
  return *read_auth_tokens(tokens_json(access, refresh, user, device));
}

std::string stored_text(const std::string& refresh = kRefresh, const std::string& user = "u-1") {
  return write_stored_session({1, refresh, "2031", user, "d-1"});
}

struct Fixture {
  sync::Runtime runtime;
  LoopbackHttpServer server;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::shared_ptr<FakeVault> vault;
  std::shared_ptr<ServiceCore> core = *ServiceCore::create("1.1.1", server.base_url(), clock);
  std::vector<int64_t> sleeps;
  std::function<asio::awaitable<void>()> during_sleep;
  std::shared_ptr<SessionStore> store;

  explicit Fixture(std::optional<std::string> stored = std::nullopt)
      : vault(std::make_shared<FakeVault>(std::move(stored))) {
    store = make_store(vault);
  }

  std::shared_ptr<SessionStore> make_store(std::shared_ptr<SessionVault> over) {
    return std::make_shared<SessionStore>(std::move(over), core, runtime, [this](int64_t ms) -> asio::awaitable<void> {
      sleeps.push_back(ms);
      if (during_sleep) co_await during_sleep();
    });
  }

  SessionStatus status() { return block_on(runtime, store->current_session_status()); }
  Expected<AccessToken, TokenError> token(int64_t min = 60'000) { return block_on(runtime, store->access_token(min)); }
  bool sign_in(const std::string& access, const std::string& user = "u-1", const std::string& device = "d-1") {
    block_on(runtime, store->load_session());
    return block_on(runtime, store->save_session(tokens(access, kRefresh, user, device), clock->now_ms(), std::nullopt));
  }
  void refresh_answers(std::initializer_list<ScriptedAnswer> answers) {
    for (const auto& answer : answers) server.push(answer);
  }
};

ScriptedAnswer status_only(int status) {
  ScriptedAnswer answer;
  answer.status = status;
  return answer;
}

TEST(SessionStore, FirstStartWithNothingStoredIsSignedOutWithoutReason) {
  Fixture f;
  EXPECT_EQ(write_session_status_json(f.status()), R"({"state":"signed_out","reason":null})");
  const auto token = f.token();
  ASSERT_FALSE(token.has_value());
  EXPECT_EQ(token.error(), TokenError::SignedOut);
  EXPECT_EQ(f.server.request_count(), 0u);
  EXPECT_EQ(f.vault->reads.load(), 1);
}

TEST(SessionStore, AStoredSessionLoadsSignedInAndItsFirstTokenComesFromARefresh) {
  Fixture f(stored_text());
  EXPECT_EQ(write_session_status_json(f.status()), R"({"state":"signed_in","user_id":"u-1","device_id":"d-1"})");
  f.refresh_answers({ScriptedAnswer::json(200, tokens_json("access-1", kRefresh + "x"))});
  const auto token = f.token();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->token, "access-1");
  EXPECT_EQ(token->user_id, "u-1");
  const auto request = f.server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/auth/refresh");
  EXPECT_EQ(request.body, R"({"refresh_token":")" + kRefresh + R"("})");
  EXPECT_EQ(request.header("authorization"), std::nullopt);
  ASSERT_TRUE(f.vault->text() && read_stored_session(*f.vault->text())) << f.vault->text().value_or("none") << f.vault->writes << f.vault->removes;
  // The new refresh token is what the vault holds now.
  EXPECT_EQ(read_stored_session(*f.vault->text())->refresh_token, kRefresh + "x");
  // Held tokens are used without a request until less than the minimum validity is left.
  f.clock->advance_ms(840'000);
  EXPECT_EQ(f.token()->token, "access-1");
  EXPECT_EQ(f.server.request_count(), 1u);
}

TEST(SessionStore, AnUnreadableStoredSessionIsDeletedAndReportedOnce) {
  const std::string cases[] = {
      R"({"v":2,"refresh_token":")" + kRefresh + R"(","refresh_expires_at":"","user_id":"u","device_id":"d"})",
      stored_text(std::string(20, 'a')),
      R"({"v":1,"refresh_token":")" + kRefresh + R"(","refresh_expires_at":"","user_id":"u","device_id":"d","x":0})",
  };
  for (const auto& text : cases) {
    Fixture f(text);
    EXPECT_EQ(write_session_status_json(f.status()), R"({"state":"signed_out","reason":"no_session"})") << text;
    EXPECT_EQ(f.vault->text(), std::nullopt);
    f.store = f.make_store(f.vault);  // the next start
    EXPECT_EQ(f.status(), SessionStatus::signed_out(std::nullopt));
  }
}

TEST(SessionStore, AVaultThatCannotBeReadLeavesTheEntryAlone) {
  Fixture f(stored_text());
  f.vault->fail_read = true;
  EXPECT_EQ(f.status(), SessionStatus::signed_out(SignOutReason::KeychainUnavailable));
  EXPECT_EQ(f.vault->removes.load(), 0);
  EXPECT_TRUE(f.sign_in("access-1", "u-2"));
  EXPECT_EQ(read_stored_session(*f.vault->text())->user_id, "u-2");
  EXPECT_EQ(f.status(), SessionStatus::signed_in_as("u-2", "d-1"));
}

TEST(SessionStore, ConcurrentCallersNearExpiryShareOneRefresh) {
  Fixture f;
  ASSERT_TRUE(f.sign_in("access-1"));
  f.clock->advance_ms(870'000);  // 30 seconds left
  // The answer waits until both callers are queued behind the refresh.
  std::latch both_asking(1);
  ScriptedAnswer answer = ScriptedAnswer::json(200, tokens_json("access-2"));
  answer.before_answer = [&] { both_asking.wait(); };
  f.server.push(answer);
  auto first = f.runtime.spawn(f.store->access_token(60'000));
  auto second = f.runtime.spawn(f.store->access_token(60'000));
  ASSERT_TRUE(f.server.wait_for_requests(1));
  both_asking.count_down();
  const auto a = first.recv_timeout(std::chrono::seconds(10));
  const auto b = second.recv_timeout(std::chrono::seconds(10));
  ASSERT_TRUE(a && a->has_value());
  ASSERT_TRUE(b && b->has_value());
  EXPECT_EQ((*a)->token, "access-2");
  EXPECT_EQ((*b)->token, "access-2");
  EXPECT_EQ((*a)->generation, (*b)->generation);
  EXPECT_EQ(f.server.request_count(), 1u);
}

// Writes through to a FakeVault and tells `on_write` the text it wrote.
class WatchedVault final : public SessionVault {
 public:
  WatchedVault(std::shared_ptr<FakeVault> inner, std::function<void()> on_write)
      : inner_(std::move(inner)), on_write_(std::move(on_write)) {}
  VaultRead read() override { return inner_->read(); }
  bool write(const std::string& text) override {
    const bool written = inner_->write(text);
    on_write_();
    return written;
  }
  bool remove() override { return inner_->remove(); }

 private:
  std::shared_ptr<FakeVault> inner_;
  std::function<void()> on_write_;
};

// Once the service has answered a refresh, its old refresh token is spent: the new session is written before
// anything else, not after a turn in the blocking pool's queue. Every thread of the pool is held here until the
// vault is written; a write that needed the pool would only come once they gave up.
TEST(SessionStore, ARefreshedSessionIsWrittenWithoutWaitingForTheBlockingPool) {
  Fixture f;
  std::latch written(1);
  std::atomic<bool> counting{false};
  std::chrono::steady_clock::time_point answered_at, written_at;
  f.store = f.make_store(std::make_shared<WatchedVault>(f.vault, [&] {
    if (!counting) return;
    written_at = std::chrono::steady_clock::now();
    written.count_down();
  }));
  ASSERT_TRUE(f.sign_in("access-1"));
  counting = true;
  f.clock->advance_ms(870'000);  // 30 seconds left: the next token comes from a refresh
  ScriptedAnswer refreshed = ScriptedAnswer::json(200, tokens_json("access-2", kRefresh + "new"));
  refreshed.before_answer = [&] { answered_at = std::chrono::steady_clock::now(); };
  f.refresh_answers({refreshed});

  std::atomic<int> gave_up{0};
  std::vector<sync::ReplyReceiver<bool>> blockers;
  for (int i = 0; i < 4; ++i) {
    blockers.push_back(f.runtime.spawn_blocking([&written, &gave_up] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!written.try_wait() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (!written.try_wait()) ++gave_up;
      return true;
    }));
  }
  const auto token = f.token();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->token, "access-2");
  for (auto& blocker : blockers) EXPECT_TRUE(blocker.recv_timeout(std::chrono::seconds(20)).has_value());
  EXPECT_EQ(gave_up.load(), 0) << "the vault was written only once the pool was free";
  EXPECT_EQ(read_stored_session(*f.vault->text())->refresh_token, kRefresh + "new");
  // The window in which a kill loses the session: from the service's answer to the vault's write (a measure only).
  std::cout << "refresh answer to vault write, blocking pool held: "
            << std::chrono::duration_cast<std::chrono::microseconds>(written_at - answered_at).count() << " us\n";
}

TEST(SessionStore, RefreshOutcomesByAnswer) {
  const struct {
    const char* name;
    std::vector<ScriptedAnswer> answers;
    RefreshOutcome outcome;
    SessionStatus status;
    size_t requests;
    std::vector<int64_t> sleeps;
  } cases[] = {
      {"ok", {ScriptedAnswer::json(200, tokens_json("access-2"))}, RefreshOutcome::Usable,
       SessionStatus::signed_in_as("u-1", "d-1"), 1, {}},
      {"rejected", {status_only(401)}, RefreshOutcome::SignedOut,
       SessionStatus::signed_out(SignOutReason::RefreshRejected), 1, {}},
      {"lost twice", {status_only(409), status_only(409)}, RefreshOutcome::SignedOut,
       SessionStatus::signed_out(SignOutReason::RefreshLost), 2, {11'000}},
      {"lost then ok", {status_only(409), ScriptedAnswer::json(200, tokens_json("access-2"))}, RefreshOutcome::Usable,
       SessionStatus::signed_in_as("u-1", "d-1"), 2, {11'000}},
      {"lost then rejected", {status_only(409), status_only(401)}, RefreshOutcome::SignedOut,
       SessionStatus::signed_out(SignOutReason::RefreshRejected), 2, {11'000}},
      {"500", {status_only(500)}, RefreshOutcome::TryLater, SessionStatus::signed_in_as("u-1", "d-1"), 1, {}},
      {"502", {status_only(502)}, RefreshOutcome::TryLater, SessionStatus::signed_in_as("u-1", "d-1"), 1, {}},
      {"429", {status_only(429)}, RefreshOutcome::TryLater, SessionStatus::signed_in_as("u-1", "d-1"), 1, {}},
      {"unreadable 200", {ScriptedAnswer::json(200, R"({"access_token":"x"})")}, RefreshOutcome::TryLater,
       SessionStatus::signed_in_as("u-1", "d-1"), 1, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.sign_in("access-1"));
    for (const auto& answer : c.answers) f.server.push(answer);
    const uint64_t generation = f.token()->generation;
    EXPECT_EQ(block_on(f.runtime, f.store->refresh_session(generation)), c.outcome) << c.name;
    EXPECT_EQ(f.status(), c.status) << c.name;
    EXPECT_EQ(f.server.request_count(), c.requests) << c.name;
    EXPECT_EQ(f.sleeps, c.sleeps) << c.name;
    EXPECT_EQ(f.vault->text().has_value(), c.status.signed_in) << c.name;
  }
}

TEST(SessionStore, ASignOutDuringTheLostRefreshWaitEndsItWithoutASecondRequest) {
  Fixture f;
  ASSERT_TRUE(f.sign_in("access-1"));
  f.server.push(status_only(409));
  f.during_sleep = [&]() -> asio::awaitable<void> { co_await f.store->sign_out_session(SignOutReason::SignedOut); };
  const uint64_t generation = f.token()->generation;
  EXPECT_EQ(block_on(f.runtime, f.store->refresh_session(generation)), RefreshOutcome::SignedOut);
  EXPECT_EQ(f.server.request_count(), 1u);
  EXPECT_EQ(f.status(), SessionStatus::signed_out(SignOutReason::SignedOut));
  EXPECT_EQ(f.token().error(), TokenError::SignedOut);
}

TEST(SessionStore, ASignInDuringARefreshWinsOverTheRefreshsTokens) {
  Fixture f;
  ASSERT_TRUE(f.sign_in("access-1"));
  std::latch signed_in(1);
  ScriptedAnswer late = ScriptedAnswer::json(200, tokens_json("stale", kRefresh + "stale", "u-1"));
  late.before_answer = [&] { signed_in.wait(); };
  f.server.push(late);
  const uint64_t generation = f.token()->generation;
  auto refresh = f.runtime.spawn(f.store->refresh_session(generation));
  ASSERT_TRUE(f.server.wait_for_requests(1));
  ASSERT_TRUE(f.sign_in("access-new", "u-2"));
  signed_in.count_down();
  const auto outcome = refresh.recv_timeout(std::chrono::seconds(10));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, RefreshOutcome::Usable);
  EXPECT_EQ(f.token()->token, "access-new");
  EXPECT_EQ(f.status(), SessionStatus::signed_in_as("u-2", "d-1"));
  EXPECT_EQ(read_stored_session(*f.vault->text())->user_id, "u-2");
}

TEST(SessionStore, ATransientFailureKeepsAnUnexpiredToken) {
  Fixture f;
  ASSERT_TRUE(f.sign_in("access-1"));
  f.clock->advance_ms(870'000);  // 30 seconds left
  f.server.push(status_only(503));
  const auto kept = f.token();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->token, "access-1");
  f.clock->advance_ms(30'000);  // none left
  ScriptedAnswer dropped;
  dropped.drop = true;
  f.server.push(dropped);
  EXPECT_EQ(f.token().error(), TokenError::Unavailable);
  EXPECT_EQ(f.status(), SessionStatus::signed_in_as("u-1", "d-1"));
}

TEST(SessionStore, RefreshAfterUnauthorizedRefreshesOnlyTheCurrentToken) {
  Fixture f;
  ASSERT_TRUE(f.sign_in("access-1"));
  EXPECT_TRUE(block_on(f.runtime, f.store->refresh_after_unauthorized("an-older-token")));
  EXPECT_EQ(f.server.request_count(), 0u);
  // Two callers refused with the current token at the same moment: one request, both yes.
  std::latch both_reported(1);
  ScriptedAnswer answer = ScriptedAnswer::json(200, tokens_json("access-2"));
  answer.before_answer = [&] { both_reported.wait(); };
  f.server.push(answer);
  auto first = f.runtime.spawn(f.store->refresh_after_unauthorized("access-1"));
  auto second = f.runtime.spawn(f.store->refresh_after_unauthorized("access-1"));
  ASSERT_TRUE(f.server.wait_for_requests(1));
  both_reported.count_down();
  EXPECT_EQ(first.recv_timeout(std::chrono::seconds(10)).value_or(false), true);
  EXPECT_EQ(second.recv_timeout(std::chrono::seconds(10)).value_or(false), true);
  EXPECT_EQ(f.server.request_count(), 1u);
  EXPECT_EQ(f.token()->token, "access-2");
  // A rejected refresh: no session any more.
  f.server.push(status_only(401));
  EXPECT_FALSE(block_on(f.runtime, f.store->refresh_after_unauthorized("access-2")));
  EXPECT_FALSE(block_on(f.runtime, f.store->refresh_after_unauthorized("access-2")));
  EXPECT_EQ(f.token().error(), TokenError::SignedOut);
}

TEST(SessionStore, PublishesOnlyWhenTheIdentityOrReasonChanges) {
  Fixture f;
  StatusReceiver receiver = f.store->subscribe_status();
  EXPECT_EQ(f.status(), SessionStatus::signed_out(std::nullopt));
  EXPECT_FALSE(receiver.has_changed());  // nothing stored: the initial value stands
  ASSERT_TRUE(f.sign_in("access-1"));
  EXPECT_TRUE(receiver.has_changed());
  EXPECT_EQ(receiver.borrow_and_update(), SessionStatus::signed_in_as("u-1", "d-1"));
  f.server.push(ScriptedAnswer::json(200, tokens_json("access-2")));
  ASSERT_EQ(block_on(f.runtime, f.store->refresh_session(f.token()->generation)), RefreshOutcome::Usable);
  EXPECT_FALSE(receiver.has_changed());  // same user and device
  ASSERT_TRUE(f.sign_in("access-3", "u-1", "d-2"));
  EXPECT_TRUE(receiver.has_changed());
  EXPECT_EQ(receiver.borrow_and_update(), SessionStatus::signed_in_as("u-1", "d-2"));
  block_on(f.runtime, f.store->sign_out_session(SignOutReason::SignedOut));
  EXPECT_EQ(receiver.borrow_and_update(), SessionStatus::signed_out(SignOutReason::SignedOut));
  // Signing out again calls no vault, keeps the reason and wakes nobody.
  const int removes = f.vault->removes.load();
  block_on(f.runtime, f.store->sign_out_session(SignOutReason::Unauthorized));
  EXPECT_EQ(f.vault->removes.load(), removes);
  EXPECT_EQ(f.status(), SessionStatus::signed_out(SignOutReason::SignedOut));
  EXPECT_FALSE(receiver.has_changed());
}

TEST(SessionStore, AWaitingReceiverWakesOnTheNextChange) {
  Fixture f;
  StatusReceiver receiver = f.store->subscribe_status();
  // Named, so that the captures outlive the task.
  auto wait_for_change = [&]() -> asio::awaitable<SessionStatus> {
    co_await receiver.changed();
    co_return receiver.borrow_and_update();
  };
  auto waiting = f.runtime.spawn(wait_for_change());
  EXPECT_FALSE(waiting.recv_timeout(std::chrono::milliseconds(50)).has_value());
  ASSERT_TRUE(f.sign_in("access-1", "u-9"));
  const auto seen = waiting.recv_timeout(std::chrono::seconds(10));
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, SessionStatus::signed_in_as("u-9", "d-1"));
}

TEST(SessionStore, VaultFailuresAreLoggedAndTheSessionLivesInMemory) {
  log::Capture capture;
  Fixture f;
  f.vault->fail_write = true;
  f.vault->fail_remove = true;
  ASSERT_TRUE(f.sign_in("access-1"));
  EXPECT_TRUE(capture.contains(log::Level::Warn, "quv_host::session", "the session could not be saved to the keychain"));
  EXPECT_EQ(f.token()->token, "access-1");
  block_on(f.runtime, f.store->sign_out_session(SignOutReason::SignedOut));
  EXPECT_TRUE(
      capture.contains(log::Level::Warn, "quv_host::session", "the session could not be removed from the keychain"));
  EXPECT_EQ(f.status(), SessionStatus::signed_out(SignOutReason::SignedOut));
  for (const auto& record : capture.records()) EXPECT_EQ(record.message.find("access-1"), std::string::npos);
}

TEST(SessionStore, WorksForAWholeRunOverTheMemoryVault) {
  Fixture f;
  f.store = f.make_store(std::make_shared<MemoryVault>());
  ASSERT_TRUE(f.sign_in("access-1"));
  f.server.push(ScriptedAnswer::json(200, tokens_json("access-2")));
  ASSERT_EQ(block_on(f.runtime, f.store->refresh_session(f.token()->generation)), RefreshOutcome::Usable);
  EXPECT_EQ(f.token()->token, "access-2");
  block_on(f.runtime, f.store->sign_out_session(SignOutReason::SignedOut));
  EXPECT_EQ(f.status(), SessionStatus::signed_out(SignOutReason::SignedOut));
  f.store = f.make_store(std::make_shared<MemoryVault>());  // the next start
  EXPECT_EQ(f.status(), SessionStatus::signed_out(std::nullopt));
}

TEST(SessionStore, SaveRefusesAUserWithoutAStringIdAndWarnsAboutAnUnreadableRecord) {
  log::Capture capture;
  Fixture f;
  block_on(f.runtime, f.store->load_session());
  AuthTokens numeric = tokens("access-1");
  numeric.user = json::Value{{"id", 7}};
  EXPECT_FALSE(block_on(f.runtime, f.store->save_session(numeric, kStart, std::nullopt)));
  EXPECT_EQ(f.status(), SessionStatus::signed_out(std::nullopt));
  EXPECT_EQ(f.vault->writes.load(), 0);
  // A refresh token the reader would refuse is still written, with a warning that does not quote it.
  EXPECT_TRUE(block_on(f.runtime, f.store->save_session(tokens("access-1", "short"), kStart, std::nullopt)));
  EXPECT_EQ(read_stored_session(*f.vault->text()), std::nullopt);
  bool warned = false;
  for (const auto& record : capture.records()) {
    warned = warned || (record.level == log::Level::Warn && record.target == "quv_host::session");
    EXPECT_EQ(record.message.find("short"), std::string::npos);
  }
  EXPECT_TRUE(warned);
}

TEST(SessionStore, TheTokenForALogoutIsTakenOnlyBeforeItsExpiry) {
  Fixture f;
  EXPECT_EQ(f.store->unexpired_token_now(), std::nullopt);
  ASSERT_TRUE(f.sign_in("access-1"));
  f.clock->advance_ms(899'999);
  EXPECT_EQ(f.store->unexpired_token_now(), "access-1");
  f.clock->advance_ms(1);
  EXPECT_EQ(f.store->unexpired_token_now(), std::nullopt);
}

}  // namespace
}  // namespace quv::host::session_store_test
