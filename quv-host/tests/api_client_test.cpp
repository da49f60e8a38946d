#include "quv-host/net/api_client.hpp"

#include "quv-host/net/sign_in.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "quv-host/tests/support/loopback_http_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include <latch>

namespace quv::host {
namespace {

using quv::test::block_on;
using quv::test::BodyFraming;
using quv::test::FakeVault;
using quv::test::LoopbackHttpServer;
using quv::test::ScriptedAnswer;
using ::testing::ElementsAre;

constexpr int64_t kStart = 1'700'000'000'000;
const std::string kRefresh = "r-cccccccccccccccccccccccccccccccccccccccccccc";

std::string tokens_json(const std::string& access, const std::string& user = "u-1") {
  return R"({"access_token":")" + access + R"(","access_expires_at":"x","refresh_token":")" + kRefresh +
         R"(","refresh_expires_at":"y","user":{"id":")" + user + R"("},"device_id":"d-1"})";
}

// A token provider with scripted answers, for the caller's own rules.
class ScriptedTokens final : public TokenProvider {
 public:
  std::optional<std::string> token;
  std::vector<std::string> refused;
  boost::asio::awaitable<Expected<AccessToken, TokenError>> access_token() override {
    if (!token) co_return unexpected(TokenError::SignedOut);
    co_return AccessToken{*token, "u-1", 1};
  }
  boost::asio::awaitable<bool> refresh_after_unauthorized(std::string token_text) override {
    refused.push_back(std::move(token_text));
    co_return true;
  }
};

struct Fixture {
  sync::Runtime runtime;
  LoopbackHttpServer server;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<ApiClient> client = ApiClient::create(tokens, server.base_url() + "/", "1.1.1", clock);

  Expected<ApiAnswer, ApiError> send(ApiRequest request, std::string token = "tok") {
    return block_on(runtime, api_send(client, std::move(request), std::move(token)));
  }
};

ApiRequest get(std::string path = "/v1/me/settings") { return ApiRequest{HttpMethod::Get, std::move(path), {}, 30'000}; }

TEST(ApiSend, SendsItsHeadersInOrderAndReturnsEveryStatus) {
  Fixture f;
  ScriptedAnswer answer = ScriptedAnswer::json(413, R"({"error":"too_large"})");
  answer.headers.emplace_back("Date", "Tue, 15 Nov 1994 08:12:31 GMT");
  answer.headers.emplace_back("Retry-After", "Tue, 15 Nov 1994 08:14:31 GMT");
  answer.before_answer = [&] { f.clock->advance_ms(25); };
  f.server.push(answer);
  const auto result = f.send({HttpMethod::Post, "/v1/events?x=1", R"({"events":[]})", 120'000});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status, 413);
  EXPECT_EQ(result->body, R"({"error":"too_large"})");
  EXPECT_EQ(result->server_date_ms, 784'887'151'000);
  EXPECT_EQ(result->received_at_ms, kStart + 25);
  EXPECT_EQ(result->retry_after_ms, 120'000) << "measured against the service's own clock";
  const auto request = f.server.requests().at(0);
  EXPECT_EQ(request.target, "/v1/events?x=1");
  EXPECT_THAT(request.header_names(), ElementsAre("host", "user-agent", "accept", "authorization", "x-client-time",
                                                  "x-quv-app-version", "content-type", "content-length"));
  EXPECT_EQ(request.header("authorization"), "Bearer tok");
  EXPECT_EQ(request.header("x-client-time"), std::to_string(kStart));
  EXPECT_EQ(request.header("x-quv-app-version"), "1.1.1");
  EXPECT_EQ(request.header("user-agent"), "QUV-desktop/1.1.1");
  EXPECT_EQ(request.header("content-type"), "application/json");
  // A request with a body is not measured.
  EXPECT_EQ(f.client->last_round_trip_ms(), std::nullopt);
}

TEST(ApiSend, MeasuresBodilessExchangesUntilTheBodyIsRead) {
  Fixture f;
  ScriptedAnswer slow_body;
  slow_body.body = "{}";
  slow_body.before_answer = [&] { f.clock->advance_ms(10); };
  f.server.push(slow_body);
  f.server.push(ScriptedAnswer{});
  ASSERT_TRUE(f.send(get()).has_value());
  EXPECT_EQ(f.client->last_round_trip_ms(), 10);
  ASSERT_TRUE(f.send(get()).has_value());
  const auto requests = f.server.requests();
  EXPECT_EQ(requests[0].header("x-client-rtt-ms"), std::nullopt);
  EXPECT_EQ(requests[1].header("x-client-rtt-ms"), "10");
}

TEST(ApiSend, LeavesOutAnUnsendableTokenAndHugeNumbers) {
  Fixture f;
  f.clock->set_now_ms(1'000'000'000'000'000);
  f.server.push(ScriptedAnswer{});
  ASSERT_TRUE(f.send(get(), "line\nfeed").has_value());
  const auto request = f.server.requests().at(0);
  EXPECT_EQ(request.header("authorization"), std::nullopt);
  EXPECT_EQ(request.header("x-client-time"), std::nullopt);
  EXPECT_EQ(request.header("x-quv-app-version"), "1.1.1");
}

TEST(ApiSend, FailuresAreNetworkOrTimedOut) {
  Fixture slow;
  slow.server.set_handler([](const quv::test::ReceivedRequest&) {
    ScriptedAnswer answer;
    answer.delay = std::chrono::milliseconds(300);
    return answer;
  });
  EXPECT_EQ(slow.send({HttpMethod::Get, "/v1/me", {}, 100}).error(), ApiError::TimedOut);
  EXPECT_EQ(slow.send({HttpMethod::Get, "/v1/me", {}, 0}).error(), ApiError::TimedOut);  // 0 ms is sent as 1 ms
  Fixture f;
  ScriptedAnswer huge;
  huge.body = std::string(kMaxAnswerBytes + 1, 'x');
  huge.framing = BodyFraming::Chunked;
  f.server.push(huge);
  EXPECT_EQ(f.send(get()).error(), ApiError::Network);
  EXPECT_EQ(api_error_text(ApiError::SignedOut), "signed out");
  EXPECT_EQ(api_error_text(ApiError::Network), "network error");
  EXPECT_EQ(api_error_text(ApiError::TimedOut), "timed out");
}

TEST(ApiSend, APathThatWouldLeaveTheServiceSendsNothing) {
  Fixture f;
  LoopbackHttpServer elsewhere;
  const std::string other = elsewhere.base_url().substr(elsewhere.base_url().find("//"));  // "//127.0.0.1:port"
  for (const std::string& path : {other + "/v1/me", "/\\" + other.substr(2) + "/v1/me", elsewhere.base_url() + "/v1",
                                  std::string("@127.0.0.1/v1/me"), std::string(":99999/v1/me"),
                                  std::string("/v1/../v1/me")}) {
    EXPECT_EQ(f.send(get(path)).error(), ApiError::Network) << path;
  }
  EXPECT_EQ(f.server.connection_count(), 0u);
  EXPECT_EQ(elsewhere.connection_count(), 0u);
}

TEST(ApiCall, TakesTheProvidersTokenOrSendsNothing) {
  Fixture f;
  EXPECT_EQ(block_on(f.runtime, api_call(f.client, get())).error(), ApiError::SignedOut);
  EXPECT_EQ(f.server.connection_count(), 0u);
  f.tokens->token = "from-provider";
  f.server.push(ScriptedAnswer{});
  const auto result = block_on(f.runtime, api_call(f.client, get()));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->token.token, "from-provider");
  EXPECT_EQ(f.server.requests().at(0).header("authorization"), "Bearer from-provider");
}

TEST(ReadHttpDate, AcceptsOnlyThePreferredForm) {
  const struct {
    const char* text;
    std::optional<int64_t> ms;
  } cases[] = {
      {"Tue, 15 Nov 1994 08:12:31 GMT", 784'887'151'000},
      {"Xyz, 15 Nov 1994 08:12:31 GMT", 784'887'151'000},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784'111'777'000},
      {"Sun, +6 Nov 1994 08:49:37 GMT", 784'111'777'000},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 08:12:31 UTC", std::nullopt},
      {"Sun Nov  6 08:49:37 1994", std::nullopt},
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {"Tue,  15 Nov 1994 08:12:31 GMT", std::nullopt},
      {"Tue 15 Nov 1994 08:12:31 GMT", std::nullopt},
      {"Tue, 15 nov 1994 08:12:31 GMT", std::nullopt},
      {"Tue, 31 Nov 1994 08:12:31 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 24:12:31 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 08:12:3x GMT", std::nullopt},
      {"Tue, 15 Nov 19x4 08:12:31 GMT", std::nullopt},
      {"Tue, 00 Nov 1994 08:12:31 GMT", std::nullopt},
      {"Tue, -1 Nov 1994 08:12:31 GMT", std::nullopt},
      {"Tue, 15 Nov 1994 08:12:31 GMT\x01", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_http_date(c.text), c.ms) << c.text;
}

TEST(ReadRetryAfter, TakesSecondsOrADateOnTheServicesClock) {
  constexpr int64_t kDate = 784'887'151'000;  // Tue, 15 Nov 1994 08:12:31 GMT
  const struct {
    const char* text;
    std::optional<int64_t> server_date;
    std::optional<int64_t> ms;
  } cases[] = {
      {"60", std::nullopt, 60'000},
      {"0", std::nullopt, 0},
      {"99999999999999999999", std::nullopt, std::numeric_limits<int64_t>::max()},
      {"Tue, 15 Nov 1994 08:13:31 GMT", kDate, 60'000},
      {"Tue, 15 Nov 1994 08:13:31 GMT", std::nullopt, 60'000 - 5'000},  // against the local clock, 5 s on
      {"Tue, 15 Nov 1994 08:12:00 GMT", kDate, 0},                      // already past
      {"-5", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {"soon", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_retry_after(c.text, c.server_date, kDate + 5'000), c.ms) << c.text;
}

// The provider over the interface host's session.
struct HostFixture {
  sync::Runtime runtime;
  LoopbackHttpServer server;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::shared_ptr<ServiceClient> client =
      *ServiceClient::create("1.1.1", server.base_url(), std::make_shared<FakeVault>(), runtime, clock);
  HostTokenProvider provider{client};

  void sign_in(const std::string& access) {
    server.push(ScriptedAnswer::json(200, tokens_json(access)));
    ASSERT_TRUE(block_on(runtime, verify_with(client, VerifyCode{"a@b.c", "123456"})).has_value());
  }
};

TEST(HostTokenProvider, SharesOneRefreshAmongCallersRefusedWithTheSameToken) {
  HostFixture f;
  EXPECT_EQ(block_on(f.runtime, f.provider.access_token()).error(), TokenError::SignedOut);
  EXPECT_FALSE(block_on(f.runtime, f.provider.refresh_after_unauthorized("any")));
  f.sign_in("access-1");
  EXPECT_EQ(block_on(f.runtime, f.provider.access_token())->token, "access-1");
  std::latch both(1);
  ScriptedAnswer refreshed = ScriptedAnswer::json(200, tokens_json("access-2"));
  refreshed.before_answer = [&] { both.wait(); };
  f.server.push(refreshed);
  auto first = f.runtime.spawn(f.provider.refresh_after_unauthorized("access-1"));
  auto second = f.runtime.spawn(f.provider.refresh_after_unauthorized("access-1"));
  ASSERT_TRUE(f.server.wait_for_requests(2));  // the sign-in and one refresh
  both.count_down();
  EXPECT_TRUE(first.recv_timeout(std::chrono::seconds(10)).value_or(false));
  EXPECT_TRUE(second.recv_timeout(std::chrono::seconds(10)).value_or(false));
  EXPECT_EQ(block_on(f.runtime, f.provider.access_token())->token, "access-2");
  // An old token reported after the refresh: yes at once, no request.
  EXPECT_TRUE(block_on(f.runtime, f.provider.refresh_after_unauthorized("access-1")));
  EXPECT_EQ(f.server.request_count(), 2u);
  // A rejected refresh token ends the session.
  f.server.push(ScriptedAnswer::json(401, "{}"));
  EXPECT_FALSE(block_on(f.runtime, f.provider.refresh_after_unauthorized("access-2")));
  EXPECT_EQ(block_on(f.runtime, f.provider.access_token()).error(), TokenError::SignedOut);
}

}  // namespace
}  // namespace quv::host
