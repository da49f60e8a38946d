// The live connection against the stand-in service: its feed, its refusals and closes, its session checks.
#include "quv-host/live/live_supervisor.hpp"

#include "quv-host/net/sign_in.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "quv-host/tests/support/recording_live_emitter.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace quv::host::live::live_stand_in_test {
namespace {

using namespace std::chrono_literals;
using quv::test::block_on;
using quv::test::RecordingLiveEmitter;
using quv::testing::StandIn;

std::string state(LiveState state, bool resync = false) { return live_state_payload(state, resync); }

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

struct Fixture {
  StandIn service;
  sync::Runtime runtime;
  std::shared_ptr<ServiceClient> client =
      *ServiceClient::create("1.1.1", service.base_url(), std::make_shared<quv::test::FakeVault>(), runtime);
  std::shared_ptr<RecordingLiveEmitter> emitter = std::make_shared<RecordingLiveEmitter>();
  LiveClient live;
  std::mutex mutex;
  std::vector<std::string> hooked;

  Fixture() {
    // The account that starts empty: nothing of it runs, so the clock moving it sends no message of its own.
    auto signed_in = block_on(runtime, verify_with(client, VerifyCode{"new@quv.example", "135790"}));
    if (!signed_in) throw std::runtime_error("no sign-in at the stand-in");
    live.set_message_hook([this](std::string_view message) {
      std::lock_guard lock(mutex);
      hooked.emplace_back(message);
    });
    auto [commands, receiver] = sync::make_channel<LiveCommand>();
    live.commands = std::move(commands);
    (void)spawn_live_supervisor(runtime, {client, emitter, live.hook_slot, std::move(receiver), nullptr, 1, {}});
  }

  json::Value connections() const { return service.control("GET", "/live/connections").json()["connections"]; }
  json::Value live_requests() const { return service.requests("?path=/v1/live"); }
  std::vector<std::string> states() const { return emitter->payloads(kLiveStateEvent); }
  bool wait_state(LiveState wanted, size_t count = 1) const {
    return emitter->wait_for(kLiveStateEvent, state(wanted), count);
  }
  // Messages of one type that reached the windows.
  std::vector<std::string> messages_of(std::string_view type) const {
    std::vector<std::string> found;
    for (const auto& message : emitter->payloads(kLiveMessageEvent)) {
      if ((*json::parse(message))["type"] == type) found.push_back(message);
    }
    return found;
  }
  std::string token() { return block_on(runtime, client->session().access_token(0))->token; }
};

TEST(LiveWithTheStandIn, ConnectsAndDeliversToEveryWindowAndTheHook) {
  Fixture f;
  f.live.send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state(LiveState::Live));
  ASSERT_TRUE(eventually([&] { return f.messages_of("hello").size() == 1; }));
  EXPECT_EQ(f.states(), (std::vector<std::string>{state(LiveState::Connecting), state(LiveState::Live)}));
  const auto connections = f.connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0]["token"], f.token());

  // What the service pushes reaches the windows and then the hook, in the order it was sent.
  f.service.control("POST", "/nudges", R"({"email":"new@quv.example"})");
  f.service.control("PATCH", "/settings", R"({"email":"new@quv.example","settings":{"tracking":{"paused":true}}})");
  f.service.control("POST", "/live/push", R"({"message":"not json"})");
  f.service.control("POST", "/live/push", R"({"message":{"type":"timeline_changed"},"binary":true})");
  f.service.control("POST", "/live/push", R"({"message":{"type":"voice_parsed","text":"x"}})");
  ASSERT_TRUE(eventually([&] { return f.messages_of("voice_parsed").size() == 1; }));
  EXPECT_EQ(f.messages_of("nudge").size(), 1u);
  EXPECT_EQ(f.messages_of("timeline_changed").size(), 0u);  // binary frames carry no messages
  const auto delivered = f.emitter->payloads(kLiveMessageEvent);
  ASSERT_EQ(delivered.size(), 4u);
  EXPECT_EQ((*json::parse(delivered[2]))["type"], "account_changed");
  EXPECT_EQ((*json::parse(delivered[2]))["what"], "settings");
  std::lock_guard lock(f.mutex);
  EXPECT_EQ(f.hooked, delivered);
}

TEST(LiveWithTheStandIn, RefusedConnectionsAreProbedAndRetriedWithTheBackOffOfTheSeed) {
  Fixture f;
  f.service.script(R"({"match":{"method":"GET","path":"/v1/live"},"status":503,"times":2})");
  f.live.send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state(LiveState::Live));
  EXPECT_EQ(f.states(), (std::vector<std::string>{state(LiveState::Connecting), state(LiveState::Waiting),
                                                  state(LiveState::Connecting), state(LiveState::Waiting),
                                                  state(LiveState::Connecting), state(LiveState::Live)}));
  // Each refusal was followed by a look at the session, and the attempts by the delays seed 1 draws.
  EXPECT_EQ(f.service.requests("?path=/v1/me").size(), 2u);
  const auto attempts = f.live_requests();
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_GE(attempts[1]["at_ms"].get<int64_t>() - attempts[0]["at_ms"].get<int64_t>(), 640);
  EXPECT_GE(attempts[2]["at_ms"].get<int64_t>() - attempts[1]["at_ms"].get<int64_t>(), 1671);
}

TEST(LiveWithTheStandIn, ATokenTheServiceEndsWith4001IsRefreshedAndTheFeedGoesOn) {
  Fixture f;
  f.live.send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state(LiveState::Live));
  const std::string first = f.token();
  f.service.control("POST", "/live/close", R"({"code":4001})");
  ASSERT_TRUE(f.wait_state(LiveState::Live, 2));
  EXPECT_EQ(f.states(), (std::vector<std::string>{state(LiveState::Connecting), state(LiveState::Live),
                                                  state(LiveState::Connecting), state(LiveState::Live)}));
  EXPECT_EQ(f.service.requests("?path=/v1/auth/refresh").size(), 1u);
  const auto connections = f.connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_NE(connections[0]["token"], first);
  EXPECT_EQ(connections[0]["token"], f.token());
}

TEST(LiveWithTheStandIn, AfterARefusedHandshakeTheSessionProbeDecides) {
  {
    // The service stopped honouring the token, and a refresh mends it: the feed comes back with the new token.
    Fixture f;
    f.live.send(LiveCommand::Start);
    ASSERT_TRUE(f.wait_state(LiveState::Live));
    f.service.control("POST", "/expire", R"({"email":"new@quv.example"})");
    f.service.control("POST", "/live/close", R"({"drop":true})");
    ASSERT_TRUE(f.wait_state(LiveState::Live, 2));
    const auto attempts = f.live_requests();
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[1]["status"], 401);
    EXPECT_EQ(f.service.requests("?path=/v1/me").size(), 2u);  // 401, then 200 after the refresh
    EXPECT_EQ(f.connections()[0]["token"], f.token());
  }
  {
    // The refresh is refused too: the session ends and so does the connection.
    Fixture f;
    f.live.send(LiveCommand::Start);
    ASSERT_TRUE(f.wait_state(LiveState::Live));
    f.service.control("POST", "/expire", R"({"email":"new@quv.example"})");
    f.service.script(R"({"match":{"method":"POST","path":"/v1/auth/refresh"},"status":401,"times":1,)"
                     R"("body":{"error":"refresh_rejected"}})");
    f.service.control("POST", "/live/close", R"({"drop":true})");
    ASSERT_TRUE(f.wait_state(LiveState::Idle));
    EXPECT_EQ(block_on(f.runtime, f.client->session().current_session_status()),
              SessionStatus::signed_out(SignOutReason::RefreshRejected));
    EXPECT_EQ(f.states().back(), state(LiveState::Idle));
  }
}

TEST(LiveWithTheStandIn, SigningOutStopsTheFeed) {
  Fixture f;
  f.live.send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state(LiveState::Live));
  block_on(f.runtime, f.client->session().sign_out_session(SignOutReason::SignedOut));
  f.live.send(LiveCommand::StopIfRunning);  // as the session watcher does
  ASSERT_TRUE(f.wait_state(LiveState::Idle));
  EXPECT_TRUE(eventually([&] { return f.connections().empty(); }));
  // A push now reaches nobody.
  EXPECT_EQ(f.service.control("POST", "/live/push", R"({"message":{"type":"nudge"}})").json()["delivered"], 0);
}

}  // namespace
}  // namespace quv::host::live::live_stand_in_test
