#include "quv-host/live/live_socket.hpp"

#include "quv-core/encoding/base64.hpp"
#include "quv-host/live/live_protocol.hpp"
#include "quv-host/tests/support/loopback_ws_server.hpp"
#include "quv-host/tests/support/test_certificates.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <semaphore>
#include <sstream>

namespace quv::host::live {
namespace {

using namespace std::chrono_literals;
using quv::test::LoopbackWsServer;
using quv::test::WsFrame;
using quv::test::WsPeer;

// Events as text, for comparing sequences: "opened", "text {...}", "closed 4001".
std::string describe(const LiveEvent& event) {
  std::ostringstream out;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Opened>) out << "opened";
        if constexpr (std::is_same_v<E, Text>) out << "text " << json::to_text(e.message);
        if constexpr (std::is_same_v<E, Closed>) out << "closed " << e.code;
        if constexpr (!std::is_same_v<E, Opened> && !std::is_same_v<E, Text> && !std::is_same_v<E, Closed>) {
          out << "other";
        }
        out << " @" << e.generation;
      },
      event);
  return out.str();
}

struct Fixture {
  sync::Runtime runtime;
  std::optional<LoopbackWsServer> server;
  sync::ChannelPair<LiveEvent> channel = sync::make_channel<LiveEvent>();
  std::vector<SocketStopSender> stops;

  explicit Fixture(std::optional<LoopbackWsServer::Tls> tls = std::nullopt) { server.emplace(std::move(tls)); }

  std::string url(std::string_view scheme = "ws", std::string_view host = "127.0.0.1") const {
    return std::string(scheme) + "://" + std::string(host) + ":" + std::to_string(server->port()) +
           "/v1/live?token=t-1";
  }

  // Starts a socket task for generation 7; the stop sender is kept until the fixture goes.
  size_t start(std::string_view url_text, std::shared_ptr<const LiveTlsConfig> tls = nullptr,
               LiveSocketTimeouts timeouts = {}) {
    auto [stop_sender, stop] = sync::make_reply<sync::Unit>();
    spawn_live_socket(runtime, 7, *url::parse(url_text), channel.sender, std::move(tls), std::move(stop), timeouts);
    stops.push_back(std::move(stop_sender));
    return stops.size() - 1;
  }
  void stop(size_t which) { stops.at(which).send(sync::Unit{}); }

  // The next `count` events (fewer when one does not come within 5 seconds).
  std::vector<std::string> take(size_t count) {
    std::vector<std::string> seen;
    while (seen.size() < count) {
      auto event = channel.receiver.recv_timeout(5s);
      if (!event) break;
      seen.push_back(describe(*event));
    }
    return seen;
  }

  // The events until a Closed or until nothing more comes within `quiet`.
  std::vector<std::string> events(std::chrono::milliseconds quiet = 5s) {
    std::vector<std::string> seen;
    for (;;) {
      auto event = channel.receiver.recv_timeout(quiet);
      if (!event) return seen;
      seen.push_back(describe(*event));
      if (std::holds_alternative<Closed>(*event)) return seen;
    }
  }
};

TEST(LiveSocket, HandshakeCarriesOnlyTheUpgradeHeadersAndTheTokenInTheQuery) {
  Fixture f;
  f.server->set_script([](WsPeer& peer) {
    peer.accept();
    peer.send_close(1000);
    (void)peer.end_after_close();
  });
  f.start("ws://127.0.0.1:" + std::to_string(f.server->port()) + "/v1/live?token=a%2Bb");
  EXPECT_EQ(f.events(), (std::vector<std::string>{"opened @7", "closed 1000 @7"}));
  const auto request = f.server->requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/v1/live?token=a%2Bb");
  auto names = request.header_names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"connection", "host", "sec-websocket-key", "sec-websocket-version", "upgrade"}));
  EXPECT_EQ(request.header("host"), "127.0.0.1:" + std::to_string(f.server->port()));
  EXPECT_EQ(request.header("connection"), "Upgrade");
  EXPECT_EQ(request.header("upgrade"), "websocket");
  EXPECT_EQ(request.header("sec-websocket-version"), "13");
  const auto key = base64_decode(request.header("sec-websocket-key").value_or(""));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 16u);
}

TEST(LiveSocket, ForwardsAcceptedMessagesAndReportsTheServicesClose) {
  Fixture f;
  std::vector<WsFrame> from_client;
  f.server->set_script([&](WsPeer& peer) {
    peer.accept();
    peer.send_text(R"({"type":"hello"})");
    peer.send_text(R"({"type":"unknown"})");
    peer.send_text("not json");
    peer.send_frame(0x2, R"({"type":"nudge"})");  // binary: ignored
    peer.send_frame(0x9, "are you there");
    peer.send_frame(0xA, "unasked pong");
    // A message in two frames.
    peer.send_frame(0x1, R"({"type":"nudge",)", false);
    peer.send_frame(0x0, R"("nudge":{"id":"n-1"}})");
    if (auto pong = peer.read_frame()) from_client.push_back(*pong);
    peer.send_close(4001);
    if (auto close = peer.end_after_close()) from_client.push_back(*close);
  });
  f.start(f.url());
  EXPECT_EQ(f.events(), (std::vector<std::string>{"opened @7", R"(text {"type":"hello"} @7)",
                                                  R"(text {"nudge":{"id":"n-1"},"type":"nudge"} @7)",
                                                  "closed 4001 @7"}));
  ASSERT_TRUE(f.server->wait_until_idle());
  ASSERT_EQ(from_client.size(), 2u);
  EXPECT_EQ(from_client[0].opcode, 0xA);
  EXPECT_EQ(from_client[0].payload, "are you there");
  EXPECT_TRUE(from_client[0].masked);
  EXPECT_EQ(from_client[1].opcode, 0x8);  // the service's close is answered
}

TEST(LiveSocket, ReportsHowTheConnectionEnded) {
  const struct {
    const char* what;
    std::function<void(WsPeer&)> ending;
    uint16_t code;
  } cases[] = {
      {"close with a code", [](WsPeer& p) { p.send_close(4001); }, 4001},
      {"close without a code", [](WsPeer& p) { p.send_close(std::nullopt); }, 1005},
      {"close with 1012", [](WsPeer& p) { p.send_close(1012); }, 1012},
      {"close with 3000", [](WsPeer& p) { p.send_close(3000); }, 3000},
      {"close with the reserved 1005", [](WsPeer& p) { p.send_close(1005); }, 1002},
      {"close with the reserved 1014", [](WsPeer& p) { p.send_close(1014); }, 1002},
      {"close with 5000", [](WsPeer& p) { p.send_close(5000); }, 1002},
      {"close with 999", [](WsPeer& p) { p.send_close(999); }, 1002},
      {"a reset", [](WsPeer& p) { p.reset(); }, 1006},
      {"the connection just ends", [](WsPeer& p) { p.end(); }, 1006},
      {"text that is not UTF-8", [](WsPeer& p) { p.send_text("{\"type\":\"hello\",\"x\":\"\xc3\x28\"}"); }, 1006},
      {"a frame over the limit",
       [](WsPeer& p) { p.send_text(std::string(kLiveMaxFrameBytes + 1, ' ')); }, 1006},
      {"a message over the limit in two frames",
       [](WsPeer& p) {
         p.send_frame(0x1, std::string(kLiveMaxMessageBytes / 2 + 1, ' '), false);
         p.send_frame(0x0, std::string(kLiveMaxMessageBytes / 2, ' '));
       },
       1006},
      {"a masked frame from the service", [](WsPeer& p) { p.send_raw(std::string("\x81\x80\x01\x02\x03\x04", 6)); },
       1006},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.server->set_script([&](WsPeer& peer) {
      peer.accept();
      c.ending(peer);
      (void)peer.end_after_close(2s);
    });
    f.start(f.url());
    EXPECT_EQ(f.events(), (std::vector<std::string>{"opened @7", "closed " + std::to_string(c.code) + " @7"}))
        << c.what;
  }
}

// The desktop sends no close frame with a status code: after text that is not UTF-8, or a message over the limit,
// it reports 1006 at once and releases the connection, also when the service then says nothing at all. The peer
// here stays silent for ten seconds; the events are awaited for five.
TEST(LiveSocket, ABadFrameFromASilentServiceIsReportedAtOnceAndTheConnectionReleased) {
  const struct {
    const char* what;
    std::function<void(WsPeer&)> send;
  } cases[] = {
      {"text that is not UTF-8", [](WsPeer& p) { p.send_text("{\"type\":\"hello\",\"x\":\"\xc3\x28\"}"); }},
      {"a frame over the limit", [](WsPeer& p) { p.send_text(std::string(kLiveMaxFrameBytes + 1, ' ')); }},
      {"a message over the limit in two frames",
       [](WsPeer& p) {
         p.send_frame(0x1, std::string(kLiveMaxMessageBytes / 2 + 1, ' '), false);
         p.send_frame(0x0, std::string(kLiveMaxMessageBytes / 2, ' '));
       }},
  };
  for (const auto& c : cases) {
    Fixture f;
    std::vector<WsFrame> from_client;
    bool released = false;
    f.server->set_script([&](WsPeer& peer) {
      peer.accept();
      c.send(peer);
      // Silent for ten seconds at most, reading what the client sends, until it lets the connection go.
      for (int second = 0; second < 10 && !peer.ended(); ++second) {
        while (auto frame = peer.read_frame(1s)) from_client.push_back(*frame);
      }
      released = peer.ended();
    });
    f.start(f.url());
    EXPECT_EQ(f.events(), (std::vector<std::string>{"opened @7", "closed 1006 @7"})) << c.what;
    ASSERT_TRUE(f.server->wait_until_idle(15s)) << c.what;
    EXPECT_TRUE(released) << c.what << ": the connection was left open";
    for (const WsFrame& frame : from_client) {
      EXPECT_TRUE(frame.opcode == 0x8 && frame.payload.empty()) << c.what << ": a frame of kind " << int(frame.opcode)
                                                                << " with " << frame.payload.size() << " bytes";
    }
  }
}

TEST(LiveSocket, AMessageOfExactlyTheLimitIsRead) {
  Fixture f;
  std::string message = R"({"type":"timeline_changed","pad":")";
  message += std::string(kLiveMaxMessageBytes - message.size() - 2, 'x') + "\"}";
  ASSERT_EQ(message.size(), kLiveMaxMessageBytes);
  f.server->set_script([&](WsPeer& peer) {
    peer.accept();
    peer.send_text(message);
    peer.send_close(1000);
    (void)peer.end_after_close();
  });
  f.start(f.url());
  const auto events = f.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].substr(0, 5), "text ");
  EXPECT_EQ(events[2], "closed 1000 @7");
}

TEST(LiveSocket, FailuresToConnectAre1006WithoutOpened) {
  const struct {
    const char* what;
    std::function<void(WsPeer&)> answer;
  } cases[] = {
      {"refused with 401", [](WsPeer& p) { p.answer_http(401, R"({"error":"unauthorized"})"); }},
      {"a wrong accept key",
       [](WsPeer& p) { p.send_raw("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n"); }},
      {"a subprotocol nobody asked for", [](WsPeer& p) { p.accept({{"Sec-WebSocket-Protocol", "chat"}}); }},
      {"an extension nobody asked for",
       [](WsPeer& p) { p.accept({{"Sec-WebSocket-Extensions", "permessage-deflate"}}); }},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.server->set_script([&](WsPeer& peer) {
      c.answer(peer);
      (void)peer.wait_for_end(2s);
    });
    f.start(f.url());
    EXPECT_EQ(f.events(), (std::vector<std::string>{"closed 1006 @7"})) << c.what;
  }

  // Nobody listening, and a URL that is no socket URL at all.
  Fixture f;
  const uint16_t port = f.server->port();
  f.server.reset();
  f.start("ws://127.0.0.1:" + std::to_string(port) + "/v1/live");
  EXPECT_EQ(f.events(), (std::vector<std::string>{"closed 1006 @7"}));
  f.start("https://127.0.0.1/v1/live");
  EXPECT_EQ(f.events(), (std::vector<std::string>{"closed 1006 @7"}));
}

TEST(LiveSocket, AServiceThatNeverAnswersTheHandshakeRunsIntoTheConnectLimit) {
  Fixture f;
  f.server->set_script([](WsPeer& peer) { (void)peer.wait_for_end(10s); });
  const auto started = std::chrono::steady_clock::now();
  f.start(f.url(), nullptr, LiveSocketTimeouts{.connect = 300ms});
  EXPECT_EQ(f.events(), (std::vector<std::string>{"closed 1006 @7"}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

TEST(LiveSocket, AStopBeforeTheHandshakeCompletesSendsNothing) {
  Fixture f;
  std::latch asked(1);
  std::atomic<bool> ended{false};
  f.server->set_script([&](WsPeer& peer) {
    asked.count_down();
    ended = peer.wait_for_end(5s);
  });
  const size_t socket = f.start(f.url());
  asked.wait();
  f.stop(socket);
  ASSERT_TRUE(f.server->wait_until_idle());
  EXPECT_TRUE(ended);  // the connection was let go
  EXPECT_EQ(f.events(200ms), std::vector<std::string>{});
}

TEST(LiveSocket, AStopOnAnOpenConnectionSendsOneEmptyCloseFrameAndNothingElse) {
  // Whether the service answers the close or never reads again, the connection ends soon after.
  for (const bool service_answers : {true, false}) {
    Fixture f;
    std::latch opened(1);
    std::vector<WsFrame> from_client;
    std::atomic<bool> ended{false};
    f.server->set_script([&](WsPeer& peer) {
      peer.accept();
      peer.send_text(R"({"type":"hello"})");
      opened.count_down();
      auto frame = peer.read_frame();
      if (frame) from_client.push_back(*frame);
      if (service_answers) peer.send_close(1000);
      while (auto more = peer.read_frame(5s)) from_client.push_back(*more);
      ended = peer.ended();
    });
    const size_t socket = f.start(f.url(), nullptr, LiveSocketTimeouts{.close = 500ms});
    opened.wait();
    EXPECT_EQ(f.take(2), (std::vector<std::string>{"opened @7", R"(text {"type":"hello"} @7)"}));
    f.stop(socket);
    ASSERT_TRUE(f.server->wait_until_idle());
    EXPECT_TRUE(ended) << service_answers;
    ASSERT_EQ(from_client.size(), 1u) << service_answers;
    EXPECT_EQ(from_client[0].opcode, 0x8);
    EXPECT_EQ(from_client[0].payload, "");
    EXPECT_TRUE(from_client[0].masked);
    EXPECT_EQ(f.events(200ms), std::vector<std::string>{}) << service_answers;
  }
}

// The service may stay silent as long as it likes: through a quiet minute the desktop sends nothing at all (no ping,
// which it would have sent after half a minute with an idle limit), the connection stays, and the next message still
// arrives. The system's keep-alive probes beneath it are no frames and get answered by the peer's system.
TEST(LiveSocket, AQuietMinuteSendsNoFrameAndKeepsTheConnection) {
  Fixture f;
  std::vector<WsFrame> from_client;
  bool ended_early = false;
  f.server->set_script([&](WsPeer& peer) {
    peer.accept();
    peer.send_text(R"({"type":"hello"})");
    const auto quiet_until = std::chrono::steady_clock::now() + 61s;
    while (!peer.ended()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(quiet_until -
                                                                              std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      if (auto frame = peer.read_frame(left)) from_client.push_back(*frame);
    }
    ended_early = peer.ended();
    peer.send_text(R"({"type":"timeline_changed"})");
    peer.send_close(1000);
    (void)peer.end_after_close();
  });
  f.start(f.url());
  EXPECT_EQ(f.take(2), (std::vector<std::string>{"opened @7", R"(text {"type":"hello"} @7)"}));
  EXPECT_EQ(f.events(70s), (std::vector<std::string>{R"(text {"type":"timeline_changed"} @7)", "closed 1000 @7"}));
  ASSERT_TRUE(f.server->wait_until_idle());
  EXPECT_FALSE(ended_early);
  for (const WsFrame& frame : from_client) {
    ADD_FAILURE() << "a frame of kind " << int(frame.opcode) << " in the quiet minute";
  }
}

// The descriptor of this process's TCP socket bound to `port` on loopback: the socket task's end of a connection,
// found as the system lists the process's open files.
int own_socket_on_port(uint16_t port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int descriptor = std::atoi(entry.path().filename().c_str());
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    if (address.sin_family == AF_INET && ntohs(address.sin_port) == port) return descriptor;
  }
  return -1;
}

int socket_option(int socket, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  return ::getsockopt(socket, level, name, &value, &length) == 0 ? value : -1;
}

// The connection carries the system's keep-alive as the live socket asks for it, read back from the socket itself:
// probes after 30 quiet seconds, every 10 seconds, 3 of them, and the same minute for data never acknowledged.
TEST(LiveSocket, TheSystemKeepsTheConnectionAliveBeneathIt) {
  Fixture f;
  std::atomic<uint16_t> client_port{0};
  std::binary_semaphore read_back(0);
  f.server->set_script([&](WsPeer& peer) {
    peer.accept();
    client_port = peer.client_port();
    peer.send_text(R"({"type":"hello"})");
    (void)read_back.try_acquire_for(10s);
    peer.send_close(1000);
    (void)peer.end_after_close();
  });
  f.start(f.url());
  ASSERT_EQ(f.take(2), (std::vector<std::string>{"opened @7", R"(text {"type":"hello"} @7)"}));
  const int socket = own_socket_on_port(client_port);
  ASSERT_GE(socket, 0) << "no socket of this process on port " << client_port;
  const struct {
    const char* what;
    int level, name, value;
  } options[] = {
      {"keep-alive", SOL_SOCKET, SO_KEEPALIVE, 1},
      {"quiet seconds before the first probe", IPPROTO_TCP, TCP_KEEPIDLE, 30},
      {"seconds between probes", IPPROTO_TCP, TCP_KEEPINTVL, 10},
      {"unanswered probes that end it", IPPROTO_TCP, TCP_KEEPCNT, 3},
      {"milliseconds data may go unacknowledged", IPPROTO_TCP, TCP_USER_TIMEOUT, 60'000},
      {"no delay", IPPROTO_TCP, TCP_NODELAY, 1},
  };
  for (const auto& option : options) {
    EXPECT_EQ(socket_option(socket, option.level, option.name), option.value) << option.what;
  }
  read_back.release();
  EXPECT_EQ(f.events(), (std::vector<std::string>{"closed 1000 @7"}));
}

// A peer that vanishes without a FIN or a reset, as behind a network that died, is found by the keep-alive and the
// connection ends with 1006: whether the connection was quiet (its probes go unanswered) or the desktop's pong to
// the peer's last ping is never acknowledged. Short keep-alive settings stand in for the minute here.
TEST(LiveSocket, APeerThatVanishesEndsTheConnection) {
  const struct {
    const char* what;
    bool pings_first;
  } cases[] = {{"a quiet connection", false}, {"a pong never acknowledged", true}};
  for (const auto& c : cases) {
    Fixture f;
    f.server->set_script([&](WsPeer& peer) {
      peer.accept();
      peer.send_text(R"({"type":"hello"})");
      (void)peer.wait_until_acknowledged();
      peer.vanish();
      if (c.pings_first) peer.send_frame(0x9, "anyone there?");
      (void)peer.wait_for_end(15s);  // never: nothing reaches it any more; the server's stop ends the wait
    });
    f.start(f.url(), nullptr,
            LiveSocketTimeouts{.keep_alive_idle = 1s, .keep_alive_interval = 1s, .keep_alive_probes = 2});
    EXPECT_EQ(f.events(10s), (std::vector<std::string>{"opened @7", R"(text {"type":"hello"} @7)", "closed 1006 @7"}))
        << c.what;
  }
}

TEST(LiveSocket, TlsVerifiesTheServiceCertificateAndItsName) {
  const auto certificates = quv::test::make_test_certificates({"DNS:localhost", "IP:127.0.0.1"});
  const auto trusted = make_live_tls_config_with_roots(certificates.root_pem);
  ASSERT_NE(trusted, nullptr);
  const auto other_root = quv::test::make_test_certificates({"DNS:localhost"}).root_pem;
  const auto script = [](WsPeer& peer) {
    peer.accept();
    peer.send_text(R"({"type":"hello"})");
    peer.send_close(1000);
    (void)peer.end_after_close(2s);
  };
  const struct {
    const char* what;
    const char* host;
    std::shared_ptr<const LiveTlsConfig> tls;
    std::vector<std::string> events;
  } cases[] = {
      {"a trusted root and the right name", "localhost", trusted,
       {"opened @7", R"(text {"type":"hello"} @7)", "closed 1000 @7"}},
      {"a trusted root and the right address", "127.0.0.1", trusted,
       {"opened @7", R"(text {"type":"hello"} @7)", "closed 1000 @7"}},
      {"another root", "localhost", make_live_tls_config_with_roots(other_root), {"closed 1006 @7"}},
      {"the system's roots", "localhost", make_live_tls_config(), {"closed 1006 @7"}},
      {"no configuration: the default is the system's roots", "localhost", nullptr, {"closed 1006 @7"}},
  };
  for (const auto& c : cases) {
    Fixture f(LoopbackWsServer::Tls{certificates.server_cert_pem, certificates.server_key_pem});
    f.server->set_script(script);
    f.start(f.url("wss", c.host), c.tls);
    EXPECT_EQ(f.events(), c.events) << c.what;
  }

  // A certificate for another name.
  const auto elsewhere = quv::test::make_test_certificates({"DNS:api.quv.example"});
  Fixture f(LoopbackWsServer::Tls{elsewhere.server_cert_pem, elsewhere.server_key_pem});
  f.server->set_script(script);
  f.start(f.url("wss", "localhost"), make_live_tls_config_with_roots(elsewhere.root_pem));
  EXPECT_EQ(f.events(), (std::vector<std::string>{"closed 1006 @7"}));
}

TEST(LiveSocket, AClosedEventChannelIsNoReasonToEnd) {
  Fixture f;
  std::latch opened(1);
  std::atomic<bool> ended{false};
  f.server->set_script([&](WsPeer& peer) {
    peer.accept();
    opened.count_down();
    peer.send_text(R"({"type":"hello"})");
    ended = peer.wait_for_end(5s);
  });
  const size_t socket = f.start(f.url());
  opened.wait();
  f.channel.receiver = sync::Receiver<LiveEvent>();  // the supervisor has gone
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(f.server->wait_until_idle(0ms));  // still connected
  f.stop(socket);
  ASSERT_TRUE(f.server->wait_until_idle());
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace quv::host::live
