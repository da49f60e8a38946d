#include "quv-host/net/service_client.hpp"

#include "quv-core/version.hpp"

#include "quv-host/tests/support/loopback_http_server.hpp"
#include "quv-host/tests/support/run_task.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quv::host::service_client_test {
namespace {

using quv::test::BodyFraming;
using quv::test::LoopbackHttpServer;
using quv::test::ScriptedAnswer;
using quv::test::run_task;
using ::testing::ElementsAre;

struct Fixture {
  LoopbackHttpServer server;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'700'000'000'000);
  std::shared_ptr<ServiceCore> core;

  explicit Fixture(std::string_view version = "1.1.1") {
    core = *ServiceCore::create(version, server.base_url() + "/", clock);
  }

  ServiceRequest get(std::string_view path = "/v1/me") {
    ServiceRequest request;
    request.url = core->join(path);
    return request;
  }

  Expected<ServiceAnswer, IpcError> send(ServiceRequest request) { return run_task(send_request(core, std::move(request))); }
};

TEST(SendRequest, AddsTheClientHeadersAfterTheCallersInOrder) {
  Fixture f;
  f.server.push(ScriptedAnswer{});
  ServiceRequest request = f.get("/v1/items?x=1");
  request.method = HttpMethod::Post;
  request.headers = {{"accept", "application/json"}, {"x-quv-op-id", "op-1"}};
  request.bearer_token = "token\twith-tab";
  set_json_body(request, json::Value{{"b", 1}, {"a", 2}});
  ASSERT_TRUE(f.send(std::move(request)).has_value());
  const auto received = f.server.requests().at(0);
  EXPECT_EQ(received.target, "/v1/items?x=1");
  EXPECT_EQ(received.body, R"({"a":2,"b":1})");
  EXPECT_THAT(received.header_names(),
              ElementsAre("host", "user-agent", "accept", "x-quv-op-id", "x-client-time", "x-quv-app-version",
                          "authorization", "content-type", "content-length"));
  EXPECT_EQ(received.header("user-agent"), "QUV-desktop/1.1.1");
  EXPECT_EQ(received.header("accept"), "application/json");
  EXPECT_EQ(received.header("x-client-time"), "1700000000000");
  EXPECT_EQ(received.header("x-quv-app-version"), "1.1.1");
  EXPECT_EQ(received.header("authorization"), "Bearer token\twith-tab");
  EXPECT_EQ(received.header("content-type"), "application/json");
}

TEST(SendRequest, MeasuresTheRoundTripOfBodilessExchangesOnly) {
  Fixture f;
  const auto answer_after = [&](int64_t ms) {
    ScriptedAnswer answer;
    answer.before_answer = [&f, ms] { f.clock->set_now_ms(f.clock->now_ms() + ms); };
    return answer;
  };
  f.server.push(answer_after(37));  // GET: measured
  f.server.push(answer_after(500));  // POST with a body: not measured
  f.server.push(answer_after(-90));  // the clock stepped back: stored as 0
  f.server.push(ScriptedAnswer{});
  EXPECT_EQ(f.core->last_round_trip_ms(), -1);
  ASSERT_TRUE(f.send(f.get()).has_value());
  EXPECT_EQ(f.core->last_round_trip_ms(), 37);
  ServiceRequest post = f.get();
  post.method = HttpMethod::Post;
  set_json_body(post, json::Value::object());
  ASSERT_TRUE(f.send(std::move(post)).has_value());
  EXPECT_EQ(f.core->last_round_trip_ms(), 37);
  ASSERT_TRUE(f.send(f.get()).has_value());
  EXPECT_EQ(f.core->last_round_trip_ms(), 0);
  ASSERT_TRUE(f.send(f.get()).has_value());
  const auto received = f.server.requests();
  EXPECT_EQ(received[0].header("x-client-rtt-ms"), std::nullopt);
  EXPECT_EQ(received[1].header("x-client-rtt-ms"), "37");
  EXPECT_EQ(received[2].header("x-client-rtt-ms"), "37");
  EXPECT_EQ(received[3].header("x-client-rtt-ms"), "0");
}

TEST(SendRequest, SendsAClockBefore1970AsZero) {
  Fixture f;
  f.clock->set_now_ms(-5'000);
  f.server.push(ScriptedAnswer{});
  ASSERT_TRUE(f.send(f.get()).has_value());
  EXPECT_EQ(f.server.requests().at(0).header("x-client-time"), "0");
}

TEST(SendRequest, ATokenThatCannotBeAHeaderSendsNothing) {
  for (const char* token : {"line\nfeed", "carriage\rreturn", "nul\x01", "del\x7f"}) {
    Fixture f;
    ServiceRequest request = f.get();
    request.bearer_token = token;
    const auto result = f.send(std::move(request));
    ASSERT_FALSE(result.has_value()) << token;
    EXPECT_EQ(result.error(), ipc_error(IpcErrorKind::SignedOut, "The session is unusable."));
    EXPECT_EQ(f.server.connection_count(), 0u);
  }
}

TEST(SendRequest, AnswersUpToTheCapPassAndOneByteMoreIsTooLarge) {
  const std::string at_cap(kMaxAnswerBytes, 'x');
  for (const auto framing : {BodyFraming::Declared, BodyFraming::Chunked}) {
    Fixture f;
    ScriptedAnswer exact;
    exact.framing = framing;
    exact.body = at_cap;
    ScriptedAnswer over = exact;
    over.body += 'x';
    f.server.push(exact);
    f.server.push(over);
    const auto passed = f.send(f.get());
    ASSERT_TRUE(passed.has_value());
    EXPECT_EQ(passed->body.size(), kMaxAnswerBytes);
    const auto refused = f.send(f.get());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ipc_error(IpcErrorKind::TooLarge, "The answer is too large."));
  }
}

TEST(SendRequest, KeepsOnlyThreeAnswerHeadersWithVisibleValues) {
  Fixture f;
  ScriptedAnswer answer;
  answer.status = 429;
  answer.headers = {{"Content-Type", "text/plain"},
                    {"Retry-After", "5"},
                    {"X-Request-Id", "abc"},
                    {"content-disposition", "attachment; filename=\"r\xC3\xA9.csv\""},
                    {"retry-after", "6"}};
  answer.body = "slow down";
  f.server.push(answer);
  const auto result = f.send(f.get());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status, 429);
  EXPECT_EQ(result->body, "slow down");
  EXPECT_EQ(result->headers, (HeaderList{{"content-type", "text/plain"}, {"retry-after", "5"}, {"retry-after", "6"}}));
}

TEST(SendRequest, TransportFailuresBecomeTimeoutOrNetwork) {
  Fixture f;
  ScriptedAnswer slow;
  slow.delay = std::chrono::milliseconds(300);
  f.server.push(slow);
  ServiceRequest request = f.get();
  request.timeout_ms = 100;
  const auto timed_out = f.send(std::move(request));
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_EQ(timed_out.error(), ipc_error(IpcErrorKind::Timeout, "The api didn't answer in time."));
  ScriptedAnswer dropped;
  dropped.drop = true;
  f.server.push(dropped);
  const auto broken = f.send(f.get());
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), ipc_error(IpcErrorKind::Network, "The api can't be reached."));
}

TEST(ServiceCore, TheVersionGivesUserAgentHeaderAndDevice) {
  const std::string sixty = std::string(48, 'a') + "\xC3\xA9\xC3\xA9" + std::string(10, 'b');  // 60 characters
  const struct {
    std::string version;
    std::optional<std::string> header;
    std::string device_version;
  } cases[] = {
      {"1.1.1", "1.1.1", "1.1.1"},
      {"2.0.0-beta+7", "2.0.0-beta+7", "2.0.0-beta+7"},
      {std::string(32, '1'), std::string(32, '1'), std::string(32, '1')},
      {std::string(33, '1'), std::nullopt, std::string(33, '1')},
      {"1.0 beta", std::nullopt, "1.0 beta"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    Fixture f(c.version);
    EXPECT_EQ(f.core->app_version_header(), c.header) << c.version;
    EXPECT_EQ(f.core->device().platform, "windows");
    EXPECT_EQ(f.core->device().name, "Windows PC");
    EXPECT_EQ(f.core->device().app_version, c.device_version);
    f.server.push(ScriptedAnswer{});
    ASSERT_TRUE(f.send(f.get()).has_value());
    const auto received = f.server.requests().at(0);
    EXPECT_EQ(received.header("user-agent"), "QUV-desktop/" + c.version);
    EXPECT_EQ(received.header("x-quv-app-version"), c.header);
  }
  Fixture long_version(sixty);
  EXPECT_EQ(long_version.core->device().app_version, std::string(48, 'a') + "\xC3\xA9\xC3\xA9");
  std::string device;
  json::Writer writer(device);
  write_device_json(writer, Fixture("1.1.1").core->device());
  EXPECT_EQ(device, R"({"app_version":"1.1.1","name":"Windows PC","platform":"windows"})");
}

TEST(ServiceCoreDeathTest, ABadBuiltInBaseUrlStopsTheProgram) {
  EXPECT_DEATH((void)ServiceCore::create("1.1.1", "http://example.com/"), "DEFAULT_BASE_URL is a valid base URL");
}

}  // namespace
}  // namespace quv::host::service_client_test
