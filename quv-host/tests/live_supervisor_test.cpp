#include "quv-host/live/live_supervisor.hpp"

#include "quv-core/sync/notify.hpp"
#include "quv-host/tests/support/loopback_ws_server.hpp"
#include "quv-host/tests/support/recording_live_emitter.hpp"
#include "quv-host/tests/support/service_session.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <latch>
#include <map>
#include <thread>

namespace quv::host::live::live_supervisor_test {
namespace {

using namespace std::chrono_literals;
using quv::test::LoopbackWsServer;
using quv::test::RecordingLiveEmitter;
using quv::test::tokens_json;
using quv::test::WsFrame;
using quv::test::WsPeer;

std::string state(std::string_view name, bool resync = false) {
  return live_state_payload(name == "idle"         ? LiveState::Idle
                            : name == "connecting" ? LiveState::Connecting
                            : name == "live"       ? LiveState::Live
                                                   : LiveState::Waiting,
                            resync);
}

// The service in one test server: the live feed at /v1/live, and scripted HTTP answers for the other paths.
struct Fixture {
  sync::Runtime runtime;
  LoopbackWsServer server;
  quv::test::ServiceSession account{runtime, "http://127.0.0.1:" + std::to_string(server.port()) + "/"};
  std::shared_ptr<RecordingLiveEmitter> emitter = std::make_shared<RecordingLiveEmitter>();
  std::optional<LiveClient> client;
  sync::ReplyReceiver<sync::Unit> ended;

  std::mutex mutex;
  std::deque<std::function<void(WsPeer&)>> feeds;                    // one per connection to /v1/live, in order
  std::map<std::string, std::deque<std::pair<int, std::string>>> answers;  // by path
  std::vector<std::chrono::steady_clock::time_point> connected_at;

  Fixture() {
    server.set_script([this](WsPeer& peer) {
      const std::string& target = peer.request().target;
      if (target.starts_with("/v1/live")) {
        std::function<void(WsPeer&)> feed = [](WsPeer& p) { p.answer_http(503); };
        {
          std::lock_guard lock(mutex);
          connected_at.push_back(std::chrono::steady_clock::now());
          if (!feeds.empty()) {
            feed = std::move(feeds.front());
            feeds.pop_front();
          }
        }
        return feed(peer);
      }
      std::pair<int, std::string> answer{404, ""};
      {
        std::lock_guard lock(mutex);
        auto& queue = answers[target];
        if (!queue.empty()) {
          answer = queue.front();
          queue.pop_front();
        }
      }
      peer.answer_http(answer.first, answer.second);
    });
  }

  void feed(std::function<void(WsPeer&)> script) {
    std::lock_guard lock(mutex);
    feeds.push_back(std::move(script));
  }
  void answer(const std::string& path, int status, std::string body = "") {
    std::lock_guard lock(mutex);
    answers[path].emplace_back(status, std::move(body));
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> seen;
    for (const auto& request : server.requests()) seen.push_back(request.target);
    return seen;
  }

  void start(uint64_t seed = 1) {
    auto [commands, receiver] = sync::make_channel<LiveCommand>();
    client.emplace(LiveClient{std::move(commands)});
    ended = spawn_live_supervisor(runtime, LiveSupervisorSetup{account.service, emitter, client->hook_slot,
                                                               std::move(receiver), nullptr, seed, {}});
  }
  std::vector<std::string> states() const { return emitter->payloads(kLiveStateEvent); }
  bool wait_state(std::string_view name, bool resync = false, size_t count = 1) const {
    return emitter->wait_for(kLiveStateEvent, state(name, resync), count);
  }
};

// A feed that opens, says hello, then runs `then`.
std::function<void(WsPeer&)> hello_then(std::function<void(WsPeer&)> then) {
  return [then = std::move(then)](WsPeer& peer) {
    peer.accept();
    peer.send_text(R"({"type":"hello"})");
    then(peer);
  };
}

TEST(LiveSupervisor, DeliversEveryMessageToTheWindowsAndThenToTheHook) {
  std::optional<WsFrame> stop_frame;
  sync::Notify hook_installed;
  Fixture f;
  f.account.sign_in("access-1");
  f.feed(hello_then([&](WsPeer& peer) {
    peer.send_text(R"({"type":"timeline_changed"})");
    (void)hook_installed.wait_for(10s);
    peer.send_text(R"({"type":"nudge","nudge":{"id":"n-1"},"extra":[1,2]})");
    peer.send_text(R"({"type":"not_for_us"})");
    peer.send_text(R"({"type":"account_changed","what":"settings"})");
    stop_frame = peer.read_frame(10s);
    (void)peer.wait_for_end();
  }));
  f.start();
  f.client->send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state("live"));
  // The hook goes in once the windows have had the second message; it may still see that one, never the first.
  ASSERT_TRUE(f.emitter->wait_for(kLiveMessageEvent, R"({"type":"timeline_changed"})"));

  std::mutex hooked_mutex;
  std::vector<std::string> hooked;
  ASSERT_TRUE(f.client->set_message_hook([&](std::string_view message) {
    std::lock_guard lock(hooked_mutex);
    hooked.emplace_back(message);
  }));
  EXPECT_FALSE(f.client->set_message_hook([](std::string_view) { ADD_FAILURE() << "a second hook was called"; }));
  hook_installed.notify_one();
  const std::string nudge = R"({"extra":[1,2],"nudge":{"id":"n-1"},"type":"nudge"})";
  const std::string settings = R"({"type":"account_changed","what":"settings"})";
  ASSERT_TRUE(f.emitter->wait_for(kLiveMessageEvent, settings));
  EXPECT_EQ(f.emitter->payloads(kLiveMessageEvent),
            (std::vector<std::string>{R"({"type":"hello"})", R"({"type":"timeline_changed"})", nudge, settings}));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::vector<std::string> seen;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(hooked_mutex);
      seen = hooked;
    }
    if (!seen.empty() && seen.back() == settings) break;
    std::this_thread::sleep_for(5ms);
  }
  // The second message, when the hook came in time for it.
  if (seen.size() == 3 && seen.front() == R"({"type":"timeline_changed"})") seen.erase(seen.begin());
  EXPECT_EQ(seen, (std::vector<std::string>{nudge, settings}));
  // The state reached the interface before the hello that made it.
  const auto emitted = f.emitter->emitted();
  ASSERT_GE(emitted.size(), 3u);
  EXPECT_EQ(emitted[0], (RecordingLiveEmitter::Emitted{"live://state", state("connecting")}));
  EXPECT_EQ(emitted[1], (RecordingLiveEmitter::Emitted{"live://state", state("live")}));
  EXPECT_EQ(emitted[2], (RecordingLiveEmitter::Emitted{"live://message", R"({"type":"hello"})"}));
  EXPECT_EQ(f.targets(), std::vector<std::string>{"/v1/live?token=access-1"});

  // Signed out: the socket is closed with an empty close frame, and the state is idle.
  f.client->send(LiveCommand::StopIfRunning);
  ASSERT_TRUE(f.wait_state("idle"));
  ASSERT_TRUE(f.server.wait_until_idle());
  ASSERT_TRUE(stop_frame.has_value());
  EXPECT_EQ(stop_frame->opcode, 0x8);
  EXPECT_EQ(stop_frame->payload, "");
}

TEST(LiveSupervisor, AHookThatFailsDoesNotEndTheConnection) {
  Fixture f;
  f.account.sign_in("access-1");
  f.feed(hello_then([](WsPeer& peer) {
    peer.send_text(R"({"type":"timeline_changed"})");
    (void)peer.wait_for_end();
  }));
  f.start();
  std::atomic<int> calls{0};
  f.client->set_message_hook([&](std::string_view) {
    ++calls;
    throw std::runtime_error("the hook failed");
  });
  f.client->send(LiveCommand::Start);
  ASSERT_TRUE(f.emitter->wait_for(kLiveMessageEvent, R"({"type":"timeline_changed"})"));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (calls.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(f.states(), (std::vector<std::string>{state("connecting"), state("live")}));
}

TEST(LiveSupervisor, ARestartingServiceAsksTheInterfaceToResync) {
  Fixture f;
  f.account.sign_in("access-1");
  f.feed(hello_then([](WsPeer& peer) {
    peer.send_close(1012);
    (void)peer.end_after_close();
  }));
  f.feed(hello_then([](WsPeer& peer) { (void)peer.wait_for_end(); }));
  f.start();
  f.client->send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state("waiting", true));
  // The main window's focus does not wait for the back-off.
  f.client->send(LiveCommand::Wake);
  ASSERT_TRUE(f.wait_state("live", false, 2));
  EXPECT_EQ(f.states(), (std::vector<std::string>{state("connecting"), state("live"), state("waiting"),
                                                  state("waiting", true), state("connecting"), state("live")}));
}

TEST(LiveSupervisor, ATokenRefusedOnTheSocketIsRefreshedOnce) {
  Fixture f;
  f.account.sign_in("access-1");
  f.answer("/v1/auth/refresh", 200, tokens_json("access-2"));
  f.feed(hello_then([](WsPeer& peer) {
    peer.send_close(4001);
    (void)peer.end_after_close();
  }));
  // Refused again before any hello: no second refresh, a back-off instead.
  f.feed([](WsPeer& peer) {
    peer.accept();
    peer.send_close(4001);
    (void)peer.end_after_close();
  });
  f.start();
  f.client->send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state("waiting"));
  EXPECT_EQ(f.targets(), (std::vector<std::string>{"/v1/live?token=access-1", "/v1/auth/refresh",
                                                   "/v1/live?token=access-2"}));
  EXPECT_EQ(f.states(), (std::vector<std::string>{state("connecting"), state("live"), state("connecting"),
                                                  state("waiting")}));
}

TEST(LiveSupervisor, ARefusedHandshakeIsFollowedByASessionProbe) {
  {
    // The service no longer knows the session, also after a refresh: signed out, and the connection stops.
    Fixture f;
    f.account.sign_in("access-1");
    f.feed([](WsPeer& peer) { peer.answer_http(401); });
    f.answer("/v1/me", 401);
    f.answer("/v1/auth/refresh", 200, tokens_json("access-2"));
    f.answer("/v1/me", 401);
    f.start();
    f.client->send(LiveCommand::Start);
    ASSERT_TRUE(f.wait_state("idle"));
    EXPECT_EQ(f.targets(), (std::vector<std::string>{"/v1/live?token=access-1", "/v1/me", "/v1/auth/refresh",
                                                     "/v1/me"}));
    EXPECT_EQ(f.account.status(), SessionStatus::signed_out(SignOutReason::Unauthorized));
    EXPECT_EQ(f.states(), (std::vector<std::string>{state("connecting"), state("idle")}));
  }
  {
    // The session holds: the refusal was something else, so it backs off and tries again.
    Fixture f;
    f.account.sign_in("access-1");
    f.feed([](WsPeer& peer) { peer.answer_http(503); });
    f.feed(hello_then([](WsPeer& peer) { (void)peer.wait_for_end(); }));
    f.answer("/v1/me", 200, R"({"id":"u-1"})");
    f.start();
    f.client->send(LiveCommand::Start);
    ASSERT_TRUE(f.wait_state("live"));
    EXPECT_EQ(f.targets(), (std::vector<std::string>{"/v1/live?token=access-1", "/v1/me", "/v1/live?token=access-1"}));
    EXPECT_EQ(f.states(), (std::vector<std::string>{state("connecting"), state("waiting"), state("connecting"),
                                                    state("live")}));
  }
}

TEST(LiveSupervisor, ReconnectsAfterTheBackOffOfItsSeed) {
  Fixture f;
  f.account.sign_in("access-1");
  // Every attempt is refused and every probe finds the session valid; the third attempt gets in.
  f.feed([](WsPeer& peer) { peer.answer_http(503); });
  f.feed([](WsPeer& peer) { peer.answer_http(503); });
  f.feed(hello_then([](WsPeer& peer) { (void)peer.wait_for_end(); }));
  f.answer("/v1/me", 204);
  f.answer("/v1/me", 204);
  f.start(1);  // draws 640 ms, then 1671 ms
  f.client->send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state("live"));
  std::lock_guard lock(f.mutex);
  ASSERT_EQ(f.connected_at.size(), 3u);
  EXPECT_GE(f.connected_at[1] - f.connected_at[0], 640ms);
  EXPECT_GE(f.connected_at[2] - f.connected_at[1], 1671ms);
}

TEST(LiveSupervisor, StartWithoutASessionStopsAtOnce) {
  Fixture f;
  f.start();
  f.client->send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state("idle"));
  EXPECT_EQ(f.states(), (std::vector<std::string>{state("connecting"), state("idle")}));
  EXPECT_TRUE(f.targets().empty());
}

TEST(LiveSupervisor, EndsWhenEveryCommandSenderIsGoneAndStopsItsSocket) {
  std::optional<WsFrame> stop_frame;
  Fixture f;
  f.account.sign_in("access-1");
  f.feed(hello_then([&](WsPeer& peer) {
    stop_frame = peer.read_frame(10s);
    (void)peer.wait_for_end();
  }));
  f.start();
  auto watcher_copy = f.client->commands;
  f.client->send(LiveCommand::Start);
  ASSERT_TRUE(f.wait_state("live"));
  f.client.reset();
  EXPECT_EQ(f.ended.recv_timeout(200ms).error(), sync::RecvError::Timeout);  // a copy is still held
  watcher_copy = sync::Sender<LiveCommand>();
  EXPECT_TRUE(f.ended.recv_timeout(5s).has_value());
  ASSERT_TRUE(f.server.wait_until_idle());
  ASSERT_TRUE(stop_frame.has_value());
  EXPECT_EQ(stop_frame->opcode, 0x8);
}

}  // namespace
}  // namespace quv::host::live::live_supervisor_test
