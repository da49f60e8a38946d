#include "quv-host/net/http_client.hpp"

#include "quv-core/sync/thread.hpp"

#include "quv-host/tests/support/loopback_http_server.hpp"
#include "quv-host/tests/support/run_task.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quv::host {
namespace {

using quv::test::BodyFraming;
using quv::test::LoopbackHttpServer;
using quv::test::ScriptedAnswer;
using quv::test::run_task;
using ::testing::ElementsAre;

HttpClient plain_client(int64_t connect_timeout_ms = 10'000) {
  return *HttpClient::create({.user_agent = "QUV-desktop/9.9.9", .connect_timeout_ms = connect_timeout_ms,
                              .https_only = false});
}

HttpResult send(const HttpClient& client, HttpRequest request) {
  return run_task(const_cast<HttpClient&>(client).async_send(std::move(request), boost::asio::use_awaitable));
}

HttpRequest get(const LoopbackHttpServer& server, std::string path = "/v1/x") {
  HttpRequest request;
  request.url = server.base_url() + path;
  return request;
}

// How many threads named as the driver are running: every client of the process shares one.
long drivers_running() {
  const auto names = sync::running_thread_names();
  return std::count(names.begin(), names.end(), "quv-http");
}

TEST(HttpClient, OneNamedDriverThreadServesEveryClientAndIsJoinedWhenTheLastGoes) {
  {
    const HttpClient first = plain_client();
    EXPECT_EQ(drivers_running(), 1);
    {
      const HttpClient second = plain_client();
      EXPECT_EQ(drivers_running(), 1);
    }
    EXPECT_EQ(drivers_running(), 1);
  }
  EXPECT_EQ(drivers_running(), 0);
}

TEST(HttpClient, SendsTheCallersHeadersInOrderAfterItsOwn) {
  LoopbackHttpServer server;
  server.push(ScriptedAnswer::json(201, R"({"ok":true})"));
  HttpRequest request = get(server);
  request.method = HttpMethod::Put;
  request.headers = {{"x-b", "2"}, {"x-a", "1"}, {"x-empty", ""}, {"content-type", "application/json"}};
  request.body = R"({"k":1})";
  const HttpResult result = send(plain_client(), std::move(request));
  const auto* response = std::get_if<HttpResponse>(&result);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  const auto received = server.requests().at(0);
  EXPECT_EQ(received.method, "PUT");
  EXPECT_EQ(received.target, "/v1/x");
  EXPECT_EQ(received.body, R"({"k":1})");
  EXPECT_EQ(received.header("user-agent"), "QUV-desktop/9.9.9");
  EXPECT_EQ(received.header("accept"), "*/*");
  EXPECT_EQ(received.header("x-empty"), "");
  EXPECT_THAT(received.header_names(), ElementsAre("host", "user-agent", "accept", "x-b", "x-a", "x-empty",
                                                   "content-type", "content-length"));
}

TEST(HttpClient, AnAcceptOfTheCallerReplacesTheDefault) {
  LoopbackHttpServer server;
  server.push(ScriptedAnswer{});
  HttpRequest request = get(server);
  request.headers = {{"accept", "text/csv"}};
  send(plain_client(), std::move(request));
  const auto received = server.requests().at(0);
  EXPECT_EQ(received.header("accept"), "text/csv");
  EXPECT_THAT(received.header_names(), ElementsAre("host", "user-agent", "accept"));
}

TEST(HttpClient, MethodsGoOutAsGiven) {
  LoopbackHttpServer server;
  const HttpClient client = plain_client();
  for (const auto method : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Put, HttpMethod::Patch, HttpMethod::Delete}) {
    server.push(ScriptedAnswer{});
    HttpRequest request = get(server);
    request.method = method;
    send(client, std::move(request));
  }
  std::vector<std::string> methods;
  for (const auto& request : server.requests()) methods.push_back(request.method);
  EXPECT_THAT(methods, ElementsAre("GET", "POST", "PUT", "PATCH", "DELETE"));
  EXPECT_EQ(server.requests().at(1).header("content-length"), "0");
}

TEST(HttpClient, KeepsEveryHeaderLineOfTheAnswerInOrder) {
  LoopbackHttpServer server;
  ScriptedAnswer answer;
  answer.headers = {{"Retry-After", "1"}, {"X-Other", "  padded  "}, {"retry-after", "2"}};
  server.push(answer);
  const HttpResult result = send(plain_client(), get(server));
  const auto& headers = std::get<HttpResponse>(result).headers;
  ASSERT_GE(headers.size(), 3u);
  EXPECT_EQ(headers[0], std::make_pair(std::string("Retry-After"), std::string("1")));
  EXPECT_EQ(headers[1], std::make_pair(std::string("X-Other"), std::string("padded")));
  EXPECT_EQ(headers[2], std::make_pair(std::string("retry-after"), std::string("2")));
}

TEST(HttpClient, CapsTheAnswerBodyWhetherDeclaredOrNot) {
  constexpr uint64_t kCap = 4096;
  const struct {
    BodyFraming framing;
    size_t size;
    bool passes;
  } cases[] = {
      {BodyFraming::Declared, kCap, true},      {BodyFraming::Declared, kCap + 1, false},
      {BodyFraming::Chunked, kCap, true},       {BodyFraming::Chunked, kCap + 1, false},
      {BodyFraming::Close, kCap, true},         {BodyFraming::Close, kCap + 1, false},
      {BodyFraming::Declared, 0, true},
  };
  const HttpClient client = plain_client();
  for (const auto& c : cases) {
    LoopbackHttpServer server;
    ScriptedAnswer answer;
    answer.body = std::string(c.size, 'x');
    answer.framing = c.framing;
    server.push(answer);
    HttpRequest request = get(server);
    request.max_body_bytes = kCap;
    const HttpResult result = send(client, std::move(request));
    if (c.passes) {
      ASSERT_TRUE(std::holds_alternative<HttpResponse>(result)) << static_cast<int>(c.framing) << " " << c.size;
      EXPECT_EQ(std::get<HttpResponse>(result).body.size(), c.size);
    } else {
      EXPECT_EQ(std::get_if<HttpFailure>(&result) ? *std::get_if<HttpFailure>(&result) : HttpFailure::Cancelled,
                HttpFailure::TooLarge)
          << static_cast<int>(c.framing) << " " << c.size;
    }
  }
}

TEST(HttpClient, ADeclaredLengthOverTheCapFailsBeforeTheBodyAndAfterTheHead) {
  LoopbackHttpServer server;
  ScriptedAnswer answer;
  answer.declared_length = 1'000'000'000;  // the body never comes
  answer.body = "";
  server.push(answer);
  bool head_seen = false;
  HttpRequest request = get(server);
  request.max_body_bytes = 10;
  request.timeout_ms = 5'000;
  request.on_head = [&] { head_seen = true; };
  const HttpResult result = send(plain_client(), std::move(request));
  EXPECT_EQ(std::get<HttpFailure>(result), HttpFailure::TooLarge);
  EXPECT_TRUE(head_seen);
}

TEST(HttpClient, TellsATimeOutFromOtherTransportFailures) {
  // A port that refuses: bind one and close it again.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  const std::string refused_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/x";

  ScriptedAnswer slow_head;
  slow_head.delay = std::chrono::milliseconds(400);
  ScriptedAnswer slow_body;
  slow_body.body = "late";
  slow_body.body_delay = std::chrono::milliseconds(400);
  ScriptedAnswer dropped;
  dropped.drop = true;
  ScriptedAnswer dropped_after_head;
  dropped_after_head.drop_after_head = true;
  dropped_after_head.body = "never";
  ScriptedAnswer short_body;
  short_body.body = "abc";
  short_body.declared_length = 10;

  const struct {
    const char* name;
    std::optional<ScriptedAnswer> answer;
    HttpFailure expected;
  } cases[] = {
      {"slow head", slow_head, HttpFailure::Timeout},
      {"slow body", slow_body, HttpFailure::Timeout},
      {"dropped", dropped, HttpFailure::Network},
      {"dropped after head", dropped_after_head, HttpFailure::Network},
      {"short body", short_body, HttpFailure::Network},
      {"refused", std::nullopt, HttpFailure::Network},
      {"not a url", std::nullopt, HttpFailure::Network},
  };
  // Only the slow answers race the limit; the others get a limit a loaded machine cannot reach, so a server thread
  // that is late to drop the connection is not taken for a time-out.
  const HttpClient client = plain_client();
  for (const auto& c : cases) {
    LoopbackHttpServer server;
    HttpRequest request = get(server);
    request.timeout_ms = c.expected == HttpFailure::Timeout ? 100 : 10'000;
    if (c.answer) {
      server.push(*c.answer);
    } else {
      request.url = std::string(c.name) == "refused" ? refused_url : "http://[::1";
    }
    const HttpResult result = send(client, std::move(request));
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(result)) << c.name;
    EXPECT_EQ(std::get<HttpFailure>(result), c.expected) << c.name;
  }
}

TEST(HttpClient, FollowsNoRedirect) {
  LoopbackHttpServer server;
  ScriptedAnswer redirect;
  redirect.status = 302;
  redirect.headers = {{"Location", server.base_url() + "/elsewhere"}};
  server.push(redirect);
  const HttpResult result = send(plain_client(), get(server));
  EXPECT_EQ(std::get<HttpResponse>(result).status, 302);
  EXPECT_FALSE(server.wait_for_requests(2, std::chrono::milliseconds(100)));
}

TEST(HttpClient, HttpsOnlyRefusesPlainUrlsWithoutSending) {
  LoopbackHttpServer server;
  const HttpClient client = *HttpClient::create({.user_agent = "x", .connect_timeout_ms = 1000, .https_only = true});
  const HttpResult result = send(client, get(server));
  EXPECT_EQ(std::get<HttpFailure>(result), HttpFailure::Network);
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST(HttpClient, ReusesTheConnection) {
  LoopbackHttpServer server;
  const HttpClient client = plain_client();
  for (int i = 0; i < 3; ++i) {
    server.push(ScriptedAnswer{});
    send(client, get(server));
  }
  EXPECT_EQ(server.request_count(), 3u);
  EXPECT_EQ(server.connection_count(), 1u);
}

TEST(HttpClient, RunsExchangesConcurrently) {
  LoopbackHttpServer server;
  // Each answer waits until all four requests are in: exchanges run one after another would never see that.
  std::atomic<int> all_in_flight{0};
  server.set_handler([&](const quv::test::ReceivedRequest& request) {
    if (server.wait_for_requests(4, std::chrono::seconds(5))) ++all_in_flight;
    ScriptedAnswer answer;
    answer.body = request.target;
    return answer;
  });
  HttpClient client = plain_client();
  boost::asio::io_context io;
  std::vector<std::string> bodies;
  for (int i = 0; i < 4; ++i) {
    boost::asio::co_spawn(
        io,
        [&, i]() -> boost::asio::awaitable<void> {
          HttpResult result = co_await client.async_send(get(server, "/v1/" + std::to_string(i)));
          bodies.push_back(std::get<HttpResponse>(result).body);
        },
        boost::asio::detached);
  }
  io.run();
  EXPECT_EQ(bodies.size(), 4u);
  EXPECT_EQ(all_in_flight.load(), 4);
}

TEST(HttpClient, CancellingTheAwaitingTaskAbortsTheExchange) {
  LoopbackHttpServer server;
  ScriptedAnswer slow;
  slow.delay = std::chrono::milliseconds(3000);
  server.push(slow);
  HttpClient client = plain_client();
  boost::asio::io_context io;
  boost::asio::cancellation_signal signal;
  std::optional<HttpResult> outcome;
  client.async_send(get(server), boost::asio::bind_cancellation_slot(
                                     signal.slot(), boost::asio::bind_executor(io, [&](HttpResult result) {
                                       outcome = std::move(result);
                                     })));
  boost::asio::steady_timer timer(io, std::chrono::milliseconds(50));
  timer.async_wait([&](auto) { signal.emit(boost::asio::cancellation_type::terminal); });
  io.run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(std::get<HttpFailure>(*outcome), HttpFailure::Cancelled);
}

}  // namespace
}  // namespace quv::host
