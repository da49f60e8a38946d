#include "quv-host/net/sign_in.hpp"

#include "quv-core/testing/source_dir.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "quv-host/tests/support/loopback_http_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace quv::host::sign_in_test {
namespace {

using quv::test::block_on;
using quv::test::FakeVault;
using quv::test::LoopbackHttpServer;
using quv::test::ScriptedAnswer;

constexpr int64_t kStart = 1'700'000'000'000;
const std::string kRefresh = "r-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string kAnswer = R"({"access_token":"secret-access","access_expires_at":"2026-01-01T00:15:00Z",)"
                            R"("refresh_token":")" + kRefresh + R"(","refresh_expires_at":"2026-02-01T00:00:00Z",)"
                            R"("user":{"id":"u-7","email":"a@b.c"},"device_id":"d-7","extra":true})";
const std::string kPageCopy = R"({"access_expires_at":"2026-01-01T00:15:00Z","access_token":"held-by-desktop",)"
                              R"("device_id":"d-7","refresh_expires_at":"2026-02-01T00:00:00Z",)"
                              R"("refresh_token":"held-by-desktop","user":{"email":"a@b.c","id":"u-7"}})";
const std::string kDevice = R"("device":{"app_version":"1.1.1","name":"Windows PC","platform":"windows"})";

struct Fixture {
  sync::Runtime runtime;
  LoopbackHttpServer server;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::shared_ptr<FakeVault> vault = std::make_shared<FakeVault>();
  std::shared_ptr<ServiceClient> client = *ServiceClient::create("1.1.1", server.base_url(), vault, runtime, clock);

  VerifyOutcome run(SignInProof proof) { return block_on(runtime, run_verify(client, std::move(proof))); }
  SessionStatus status() { return block_on(runtime, client->session().current_session_status()); }
};

// The page's side reads the same file: the copy it gets must pass its sign-in answer schema.
TEST(SignIn, ThePageCopyIsTheOneTheContractFixturePins) {
  std::ifstream in(quv::testing::source_dir() / "web/src/host/contract/fixtures/sign-in.json");
  ASSERT_TRUE(in) << "the contract fixture sign-in.json is missing";
  const auto fixture = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(fixture.has_value());
  const json::Value& request = (*fixture)["verify_request"];
  Fixture f;
  f.server.push(ScriptedAnswer::json(200, (*fixture)["service_answer"].dump()));
  const VerifyOutcome outcome = f.run(VerifyCode{request["email"].get<std::string>(), request["code"].get<std::string>()});
  ASSERT_EQ(outcome.kind, VerifyOutcome::Kind::Verified);
  EXPECT_EQ(outcome.page_copy, (*fixture)["page_answer"]);
  EXPECT_EQ(json::to_text(outcome.page_copy).find("secret-"), std::string::npos);
}

TEST(SignIn, EachProofSendsItsBodyAndSavesTheSession) {
  const std::string verifier(43, 'v');
  const struct {
    const char* name;
    SignInProof proof;
    std::optional<int64_t> google_started_ago;
    std::string body;
  } cases[] = {
      {"code", VerifyCode{"a@b.c", "123456"}, std::nullopt,
       R"({"code":"123456",)" + kDevice + R"(,"email":"a@b.c"})"},
      {"link token", VerifyToken{"tok"}, std::nullopt, "{" + kDevice + R"(,"token":"tok"})"},
      {"google, fresh", VerifyToken{"tok"}, 600'000,
       R"({"code_verifier":")" + verifier + R"(",)" + kDevice + R"(,"token":"tok"})"},
      {"google, stale", VerifyToken{"tok"}, 600'001, "{" + kDevice + R"(,"token":"tok"})"},
      {"google, started later by the clock", VerifyToken{"tok"}, -5'000,
       R"({"code_verifier":")" + verifier + R"(",)" + kDevice + R"(,"token":"tok"})"},
  };
  for (const auto& c : cases) {
    Fixture f;
    if (c.google_started_ago) f.client->set_pending_google({verifier, kStart - *c.google_started_ago});
    f.server.push(ScriptedAnswer::json(200, kAnswer));
    const VerifyOutcome outcome = f.run(c.proof);
    ASSERT_EQ(outcome.kind, VerifyOutcome::Kind::Verified) << c.name;
    EXPECT_EQ(outcome.status, SessionStatus::signed_in_as("u-7", "d-7")) << c.name;
    EXPECT_EQ(json::to_text(outcome.page_copy), kPageCopy) << c.name;
    const auto request = f.server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/auth/verify");
    EXPECT_EQ(request.body, c.body) << c.name;
    EXPECT_EQ(request.header("authorization"), std::nullopt);
    EXPECT_EQ(request.header("content-type"), "application/json");
    // The pending Google sign-in is gone after any token proof, used or not.
    EXPECT_FALSE(f.client->take_pending_google().has_value()) << c.name;
    // The session is held and stored; the access token is the real one, valid for 15 minutes from the request.
    EXPECT_EQ(f.status(), SessionStatus::signed_in_as("u-7", "d-7"));
    EXPECT_EQ(read_stored_session(f.vault->text().value_or(""))->refresh_token, kRefresh) << c.name;
    EXPECT_EQ(block_on(f.runtime, f.client->session().access_token(0))->token, "secret-access");
    f.clock->advance_ms(900'000);
    EXPECT_EQ(f.client->session().unexpired_token_now(), std::nullopt);
  }
}

TEST(SignIn, ASecondTokenProofFindsNoVerifier) {
  Fixture f;
  f.client->set_pending_google({"verifier", kStart});
  f.server.push(ScriptedAnswer::json(200, kAnswer));
  f.server.push(ScriptedAnswer::json(200, kAnswer));
  f.run(VerifyToken{"one"});
  f.run(VerifyToken{"two"});
  const auto requests = f.server.requests();
  EXPECT_NE(requests.at(0).body.find("code_verifier"), std::string::npos);
  EXPECT_EQ(requests.at(1).body.find("code_verifier"), std::string::npos);
}

TEST(SignIn, UnusableAnswersFailAndLeaveTheSessionAlone) {
  const std::string unreadable[] = {
      R"({"access_token":"a","access_expires_at":"x","refresh_token":"r","refresh_expires_at":"y","user":{"id":7},"device_id":"d"})",
      R"({"access_token":"a","access_expires_at":"x","refresh_token":"r","refresh_expires_at":"y","user":{"id":"u"}})",
      "not json",
  };
  for (const auto& body : unreadable) {
    Fixture f;
    f.server.push(ScriptedAnswer::json(200, body));
    const VerifyOutcome outcome = f.run(VerifyCode{"a@b.c", "123456"});
    ASSERT_EQ(outcome.kind, VerifyOutcome::Kind::Failed) << body;
    EXPECT_EQ(outcome.error, ipc_error(IpcErrorKind::Network, "The sign-in answer was unreadable."));
    EXPECT_EQ(f.status(), SessionStatus::signed_out(std::nullopt));
    EXPECT_EQ(f.vault->writes.load(), 0);
  }
}

TEST(VerifyWith, TurnsRefusalsAndFailuresIntoIpcErrors) {
  Fixture f;
  // Dropped on a fresh connection (curl sends again once when a reused connection dies before any answer).
  ScriptedAnswer dropped;
  dropped.drop = true;
  f.server.push(dropped);
  f.server.push(ScriptedAnswer::json(201, kAnswer));
  f.server.push(ScriptedAnswer::json(400, R"({"error":"bad_code","message":"That code is wrong."})"));
  f.server.push(ScriptedAnswer::json(200, kAnswer));
  const SignInProof proof = VerifyCode{"a@b.c", "123456"};
  const auto broken = block_on(f.runtime, verify_with(f.client, proof));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().kind, IpcErrorKind::Network);
  const auto created = block_on(f.runtime, verify_with(f.client, proof));
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().kind, IpcErrorKind::Http);
  EXPECT_EQ(created.error().status, 201);
  const auto refused = block_on(f.runtime, verify_with(f.client, proof));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (IpcError{IpcErrorKind::Http, "That code is wrong.", 400, "bad_code"}));
  EXPECT_EQ(f.status(), SessionStatus::signed_out(std::nullopt));
  const auto verified = block_on(f.runtime, verify_with(f.client, proof));
  ASSERT_TRUE(verified.has_value());
  EXPECT_EQ(*verified, SessionStatus::signed_in_as("u-7", "d-7"));
}

TEST(SignIn, ARefusedAnswerComesBackWhole) {
  Fixture f;
  ScriptedAnswer answer = ScriptedAnswer::json(429, R"({"error":"slow_down"})");
  answer.headers.emplace_back("Retry-After", "30");
  f.server.push(answer);
  const VerifyOutcome outcome = f.run(VerifyToken{"tok"});
  ASSERT_EQ(outcome.kind, VerifyOutcome::Kind::Refused);
  EXPECT_EQ(outcome.answer.status, 429);
  EXPECT_EQ(outcome.answer.body, R"({"error":"slow_down"})");
  EXPECT_EQ(outcome.answer.headers, (HeaderList{{"content-type", "application/json"}, {"retry-after", "30"}}));
}

TEST(PendingGoogle, FreshForTenMinutesAndWhenStartedLater) {
  EXPECT_TRUE(is_pending_google_fresh(1'000, 601'000));
  EXPECT_FALSE(is_pending_google_fresh(1'000, 601'001));
  EXPECT_TRUE(is_pending_google_fresh(10'000, 0));
  EXPECT_FALSE(is_pending_google_fresh(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
  EXPECT_TRUE(is_pending_google_fresh(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()));
}

}  // namespace
}  // namespace quv::host::sign_in_test
