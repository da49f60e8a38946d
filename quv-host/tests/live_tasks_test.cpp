#include "quv-host/live/live_tasks.hpp"

#include "quv-host/tests/support/loopback_http_server.hpp"
#include "quv-host/tests/support/service_session.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace quv::host::live::live_tasks_test {
namespace {

using namespace std::chrono_literals;
using quv::test::block_on;
using quv::test::LoopbackHttpServer;
using quv::test::ScriptedAnswer;
using quv::test::tokens_json;

ScriptedAnswer status_only(int status) {
  ScriptedAnswer answer;
  answer.status = status;
  return answer;
}

ScriptedAnswer dropped() {
  ScriptedAnswer answer;
  answer.drop = true;
  return answer;
}

struct Fixture {
  sync::Runtime runtime;
  LoopbackHttpServer server;
  quv::test::ServiceSession account{runtime, server.base_url() + "/"};
  sync::ChannelPair<LiveEvent> channel = sync::make_channel<LiveEvent>();
  std::mutex mutex;
  std::map<std::string, std::deque<ScriptedAnswer>> answers;  // by path; 404 when none is left

  Fixture() {
    server.set_handler([this](const quv::test::ReceivedRequest& request) {
      std::lock_guard lock(mutex);
      auto& queue = answers[request.target];
      if (queue.empty()) return status_only(404);
      ScriptedAnswer answer = queue.front();
      queue.pop_front();
      return answer;
    });
  }

  void answer(const std::string& path, std::initializer_list<ScriptedAnswer> scripted) {
    std::lock_guard lock(mutex);
    for (const auto& a : scripted) answers[path].push_back(a);
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> seen;
    for (const auto& request : server.requests()) seen.push_back(request.target);
    return seen;
  }

  LiveEvent event() {
    auto got = channel.receiver.recv_timeout(5s);
    if (!got) throw std::runtime_error("no event");
    return std::move(*got);
  }
  template <class E>
  E event_of() {
    auto got = event();
    EXPECT_TRUE(std::holds_alternative<E>(got));
    return std::get<E>(std::move(got));
  }

  std::variant<LiveToken, TokenFailure> token() {
    block_on(runtime, live_token_task(account.service, channel.sender, 5));
    auto result = event_of<TokenResult>();
    EXPECT_EQ(result.generation, 5u);
    return result.result;
  }
  RefreshOutcome refresh(uint64_t token_generation) {
    block_on(runtime, live_refresh_task(account.service, channel.sender, 5, token_generation));
    auto result = event_of<RefreshResult>();
    EXPECT_EQ(result.generation, 5u);
    return result.outcome;
  }
  ProbeOutcome probe() {
    block_on(runtime, live_probe_task(account.service, channel.sender, 5));
    auto result = event_of<ProbeResult>();
    EXPECT_EQ(result.generation, 5u);
    return result.outcome;
  }
  uint64_t token_generation() {
    return block_on(runtime, account.session().access_token(0))->generation;
  }
};

TEST(LiveTokenTask, PassesTheSessionsAnswerOn) {
  Fixture f;
  EXPECT_EQ(std::get<TokenFailure>(f.token()), TokenFailure::SignedOut);
  EXPECT_EQ(f.server.request_count(), 0u);

  f.account.sign_in("access-1");
  const uint64_t generation = f.token_generation();
  f.account.clock->advance_ms(840'000);  // exactly a minute left
  EXPECT_EQ(std::get<LiveToken>(f.token()), (LiveToken{"access-1", generation}));
  EXPECT_EQ(f.server.request_count(), 0u);

  // Less than a minute left and the refresh fails: the old token while it lasts, then nothing for now.
  f.account.clock->advance_ms(30'000);
  f.answer("/v1/auth/refresh", {status_only(500), status_only(502)});
  EXPECT_EQ(std::get<LiveToken>(f.token()), (LiveToken{"access-1", generation}));
  f.account.clock->advance_ms(30'000);
  EXPECT_EQ(std::get<TokenFailure>(f.token()), TokenFailure::Transient);
  EXPECT_EQ(f.targets(), (std::vector<std::string>{"/v1/auth/refresh", "/v1/auth/refresh"}));

  // A refresh that works hands on the new token with its own generation.
  f.answer("/v1/auth/refresh", {ScriptedAnswer::json(200, tokens_json("access-2"))});
  const auto refreshed = std::get<LiveToken>(f.token());
  EXPECT_EQ(refreshed.text, "access-2");
  EXPECT_GT(refreshed.session_generation, generation);
}

TEST(LiveRefreshTask, MapsTheRefreshOutcome) {
  const struct {
    const char* what;
    std::vector<ScriptedAnswer> answers;
    RefreshOutcome outcome;
    std::optional<SignOutReason> signed_out;
    size_t requests;
    std::vector<int64_t> waits;
  } cases[] = {
      {"refreshed", {ScriptedAnswer::json(200, tokens_json("access-2"))}, RefreshOutcome::Refreshed, std::nullopt, 1,
       {}},
      {"rejected", {status_only(401)}, RefreshOutcome::SignedOut, SignOutReason::RefreshRejected, 1, {}},
      {"lost twice", {status_only(409), status_only(409)}, RefreshOutcome::SignedOut, SignOutReason::RefreshLost, 2,
       {11'000}},
      {"lost, then refreshed", {status_only(409), ScriptedAnswer::json(200, tokens_json("access-2"))},
       RefreshOutcome::Refreshed, std::nullopt, 2, {11'000}},
      {"a server error", {status_only(500)}, RefreshOutcome::Retry, std::nullopt, 1, {}},
      {"no answer", {dropped()}, RefreshOutcome::Retry, std::nullopt, 1, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.account.sign_in("access-1");
    for (const auto& answer : c.answers) f.answer("/v1/auth/refresh", {answer});
    EXPECT_EQ(f.refresh(f.token_generation()), c.outcome) << c.what;
    EXPECT_EQ(f.server.request_count(), c.requests) << c.what;
    EXPECT_EQ(f.account.sleeps, c.waits) << c.what;
    if (c.signed_out) {
      EXPECT_EQ(f.account.status(), SessionStatus::signed_out(*c.signed_out)) << c.what;
    } else {
      EXPECT_TRUE(f.account.status().signed_in) << c.what;
    }
  }
}

TEST(LiveRefreshTask, AnswersWithoutARequestWhenTheSessionMovedOn) {
  Fixture f;
  EXPECT_EQ(f.refresh(0), RefreshOutcome::SignedOut);  // never signed in

  f.account.sign_in("access-1");
  const uint64_t first = f.token_generation();
  f.account.sign_in("access-2");  // a new sign-in since the socket's token
  EXPECT_EQ(f.refresh(first), RefreshOutcome::Refreshed);
  EXPECT_EQ(f.server.request_count(), 0u);
}

TEST(LiveProbe, AskingTheServiceAboutTheSession) {
  const struct {
    const char* what;
    std::vector<ScriptedAnswer> me;       // answers to GET /v1/me, in order
    std::vector<ScriptedAnswer> refresh;  // answers to the refresh
    ProbeOutcome outcome;
    std::vector<std::string> requests;
    std::optional<SignOutReason> signed_out;
  } cases[] = {
      {"200", {status_only(200)}, {}, ProbeOutcome::SessionValid, {"/v1/me"}, std::nullopt},
      {"204", {status_only(204)}, {}, ProbeOutcome::SessionValid, {"/v1/me"}, std::nullopt},
      {"403", {status_only(403)}, {}, ProbeOutcome::Failed, {"/v1/me"}, std::nullopt},
      {"404", {status_only(404)}, {}, ProbeOutcome::Failed, {"/v1/me"}, std::nullopt},
      {"500", {status_only(500)}, {}, ProbeOutcome::Failed, {"/v1/me"}, std::nullopt},
      {"no answer", {dropped()}, {}, ProbeOutcome::Failed, {"/v1/me"}, std::nullopt},
      {"401, refreshed, 200",
       {status_only(401), status_only(200)},
       {ScriptedAnswer::json(200, tokens_json("access-2"))},
       ProbeOutcome::SessionValid,
       {"/v1/me", "/v1/auth/refresh", "/v1/me"},
       std::nullopt},
      {"401, refreshed, 401 again",
       {status_only(401), status_only(401)},
       {ScriptedAnswer::json(200, tokens_json("access-2"))},
       ProbeOutcome::SignedOut,
       {"/v1/me", "/v1/auth/refresh", "/v1/me"},
       SignOutReason::Unauthorized},
      {"401 and the refresh is rejected",
       {status_only(401)},
       {status_only(401)},
       ProbeOutcome::SignedOut,
       {"/v1/me", "/v1/auth/refresh"},
       SignOutReason::RefreshRejected},
      {"401 and the refresh fails for now",
       {status_only(401)},
       {status_only(503)},
       ProbeOutcome::Failed,
       {"/v1/me", "/v1/auth/refresh"},
       std::nullopt},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.account.sign_in("access-1");
    for (const auto& answer : c.me) f.answer("/v1/me", {answer});
    for (const auto& answer : c.refresh) f.answer("/v1/auth/refresh", {answer});
    EXPECT_EQ(f.probe(), c.outcome) << c.what;
    EXPECT_EQ(f.targets(), c.requests) << c.what;
    const auto requests = f.server.requests();
    EXPECT_EQ(requests.at(0).header("authorization"), "Bearer access-1") << c.what;
    if (c.requests.size() == 3) {
      EXPECT_EQ(requests.at(2).header("authorization"), "Bearer access-2") << c.what;
    }
    if (c.signed_out) {
      EXPECT_EQ(f.account.status(), SessionStatus::signed_out(*c.signed_out)) << c.what;
    } else {
      EXPECT_TRUE(f.account.status().signed_in) << c.what;
    }
  }
}

TEST(LiveProbe, WithoutAUsableTokenItAsksWithoutOneOrNotAtAll) {
  {
    // Signed out: asked without a token; the 401 is the answer and nobody is signed out again.
    Fixture f;
    f.answer("/v1/me", {status_only(401)});
    EXPECT_EQ(f.probe(), ProbeOutcome::SignedOut);
    EXPECT_EQ(f.server.requests().at(0).header("authorization"), std::nullopt);
    EXPECT_EQ(f.account.status(), SessionStatus::signed_out(std::nullopt));
    EXPECT_EQ(f.account.vault->removes.load(), 0);
  }
  {
    // A session whose token ran out and cannot be refreshed now: no question at all.
    Fixture f;
    f.account.sign_in("access-1");
    f.account.clock->advance_ms(900'000);
    f.answer("/v1/auth/refresh", {status_only(500)});
    EXPECT_EQ(f.probe(), ProbeOutcome::Failed);
    EXPECT_EQ(f.targets(), std::vector<std::string>{"/v1/auth/refresh"});
  }
}

TEST(LiveTasks, FinishTheirWorkWhenNobodyListensAnyMore) {
  Fixture f;
  f.account.sign_in("access-1");
  f.answer("/v1/me", {status_only(401), status_only(401)});
  f.answer("/v1/auth/refresh", {ScriptedAnswer::json(200, tokens_json("access-2"))});
  f.channel.receiver = sync::Receiver<LiveEvent>();
  block_on(f.runtime, live_probe_task(f.account.service, f.channel.sender, 5));
  EXPECT_EQ(f.account.status(), SessionStatus::signed_out(SignOutReason::Unauthorized));
}

TEST(LiveTimer, FiresOnceUnlessAbortedFirst) {
  sync::Runtime runtime;
  auto [events, inbox] = sync::make_channel<LiveEvent>();
  Strand strand = boost::asio::make_strand(runtime.context());
  const auto on_strand = [&](auto fn) {
    auto [done, finished] = sync::make_reply<sync::Unit>();
    boost::asio::post(strand, [&fn, done = std::move(done)]() mutable {
      fn();
      done.send(sync::Unit{});
    });
    (void)finished.recv();
  };

  std::optional<LiveTimer> fired;
  on_strand([&] { fired = LiveTimer::start(strand, events, 3, 20); });
  auto event = inbox.recv_timeout(5s);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(std::get<TimerFired>(*event).generation, 3u);
  on_strand([&] { fired->abort(); });  // after it fired: nothing changes

  std::optional<LiveTimer> aborted;
  on_strand([&] {
    aborted = LiveTimer::start(strand, events, 4, 200);
    aborted->abort();
  });
  EXPECT_EQ(inbox.recv_timeout(400ms).error(), sync::RecvError::Timeout);
}

}  // namespace
}  // namespace quv::host::live::live_tasks_test
