// The service client, the session and the API caller against the stand-in service, which refuses any request whose
// shape or client headers differ from what the service expects.
#include "quv-host/net/api_client.hpp"
#include "quv-host/net/sign_in.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

#include <gtest/gtest.h>

namespace quv::host::stand_in_test {
namespace {

using quv::test::block_on;
using quv::test::FakeVault;
using quv::testing::StandIn;

struct Fixture {
  StandIn service;
  sync::Runtime runtime;
  std::shared_ptr<FakeVault> vault = std::make_shared<FakeVault>();
  std::shared_ptr<ServiceClient> client = *ServiceClient::create("1.1.1", service.base_url(), vault, runtime);
  std::shared_ptr<HostTokenProvider> tokens = std::make_shared<HostTokenProvider>(client);
  std::shared_ptr<ApiClient> api = ApiClient::create(tokens, service.base_url(), "1.1.1");

  Expected<ApiCallAnswer, ApiError> call(HttpMethod method, std::string path, std::optional<std::string> body = {}) {
    return block_on(runtime, api_call(api, ApiRequest{method, std::move(path), std::move(body), 30'000}));
  }
};

TEST(StandInService, SignsInWithTheDemoCodeAndServesTheAccountThroughTheApiCaller) {
  Fixture f;
  auto signed_in = block_on(f.runtime, verify_with(f.client, VerifyCode{"demo@quv.example", "246810"}));
  ASSERT_TRUE(signed_in.has_value()) << signed_in.error().message;

  auto settings = f.call(HttpMethod::Get, "/v1/me/settings");
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->answer.status, 200) << settings->answer.body;
  EXPECT_TRUE(settings->answer.server_date_ms.has_value());

  auto paused = f.call(HttpMethod::Patch, "/v1/me/settings", R"({"tracking":{"paused":true}})");
  ASSERT_TRUE(paused.has_value());
  EXPECT_EQ(paused->answer.status, 200) << paused->answer.body;
  EXPECT_NE(paused->answer.body.find(R"("paused":true)"), std::string::npos);

  // An access token the service stops honouring is refreshed once and the call goes through again.
  f.service.control("POST", "/expire", "{}");
  auto refused = f.call(HttpMethod::Get, "/v1/me");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->answer.status, 401);
  EXPECT_TRUE(block_on(f.runtime, f.tokens->refresh_after_unauthorized(refused->token.token)));
  auto again = f.call(HttpMethod::Get, "/v1/me");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->answer.status, 200) << again->answer.body;

  // Every request carried the client headers the stand-in insists on; none was refused for its shape.
  for (const auto& request : f.service.requests()) EXPECT_NE(request["status"], 400) << request.dump();
}

TEST(StandInService, AWrongCodeIsRefusedWithTheServicesError) {
  Fixture f;
  auto refused = block_on(f.runtime, verify_with(f.client, VerifyCode{"demo@quv.example", "000000"}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().status, 401);
  EXPECT_EQ(refused.error().code, "invalid_code");
}

}  // namespace
}  // namespace quv::host::stand_in_test
