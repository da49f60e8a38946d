// The page's road to the service through `api_fetch`, against the stand-in service: what is refused before
// anything leaves the desktop, which headers and credentials go out, the refresh after a 401, and what the page may
// see of the answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/commands/api_proxy.hpp"
#include "app/tests/commands_fixture.hpp"
#include "quv-host/tests/support/loopback_http_server.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app {
namespace {

using namespace testing;

constexpr const char* kDemoEmail = "demo@quv.example";
constexpr const char* kDemoCode = "246810";

// Header pairs as the page writes them: [[name, value], ...].
Json pairs(std::vector<std::pair<std::string, std::string>> list) {
  Json out = Json::array();
  for (auto& [name, value] : list) out.push_back(Json::array({name, value}));
  return out;
}

Json ipc(const char* kind, const std::string& message) {
  return Json{{"code", nullptr}, {"kind", kind}, {"message", message}, {"status", nullptr}};
}

class ApiProxyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = new quv::testing::StandIn(); }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }

  void SetUp() override {
    service->reset(true);
    base = service->base_url();
    ui = make_ui_host(*app.runtime, base + "/", vault);
    app.builder.manage_shared(ui);
    app.start();
  }

  Json request(std::string method, const std::string& path, Json extra = Json::object()) {
    Json value = {{"method", std::move(method)}, {"url", path.starts_with("http") ? path : base + path}};
    for (auto& [key, member] : extra.items()) value[key] = member;
    return value;
  }
  Json fetch(Json proxy_request) { return app.call("main", "api_fetch", {{"request", std::move(proxy_request)}}); }

  // Signs in as the page does: the code posted to /v1/auth/verify through the proxy.
  void sign_in() {
    const Json body = Json{{"email", kDemoEmail}, {"code", kDemoCode}};
    const Json answer = ok_value(fetch(request("POST", "/v1/auth/verify", {{"body", {{"kind", "json"}, {"text", body.dump()}}}})));
    ASSERT_EQ(answer["status"], 200) << answer.dump();
  }

  // The requests the service received, as its log lists them.
  Json received(std::string_view query = {}) { return service->requests(query); }
  // The value of the first header of that name in a logged request.
  static std::optional<std::string> header(const Json& logged, std::string_view name) {
    for (const Json& pair : logged["headers"]) {
      if (pair[0] == name) return pair[1].get<std::string>();
    }
    return std::nullopt;
  }

  static quv::testing::StandIn* service;
  std::string base;
  std::shared_ptr<quv::test::FakeVault> vault = std::make_shared<quv::test::FakeVault>();
  CommandsApp app;
  std::shared_ptr<UiHost> ui;
};

quv::testing::StandIn* ApiProxyTest::service = nullptr;

TEST_F(ApiProxyTest, EveryRefusalHappensBeforeTheServiceHearsAnything) {
  sign_in();
  const size_t before = received().size();
  const std::string host_port = base.substr(std::string("http://").size());
  const Json json_body = {{"kind", "json"}, {"text", "{}"}};
  struct Case {
    Json request;
    Json error;
  };
  const std::vector<Case> cases = {
      {request("get", "/v1/me"), ipc("refused", "This method isn't forwarded.")},
      {request("HEAD", "/v1/me"), ipc("refused", "This method isn't forwarded.")},
      {request("GET", "/v1/" + std::string(2049 - base.size() - 4, 'a')), ipc("refused", "The URL is too long.")},
      {Json{{"method", "GET"}, {"url", "/v1/events"}}, ipc("refused", "Not a URL.")},
      {request("GET", "https://" + host_port + "/v1/me"), ipc("refused", "Only the QUV api is reachable.")},
      {request("GET", "http://localhost:" + std::to_string(service->port()) + "/v1/me"),
       ipc("refused", "Only the QUV api is reachable.")},
      {request("GET", "http://127.0.0.1:1/v1/me"), ipc("refused", "Only the QUV api is reachable.")},
      {request("GET", "http://evil.example/v1/me"), ipc("refused", "Only the QUV api is reachable.")},
      {request("GET", "/v1/me#"), ipc("refused", "The URL has parts the api never uses.")},
      {request("GET", "http://user:secret@" + host_port + "/v1/me"), ipc("refused", "The URL has parts the api never uses.")},
      {request("GET", "/v1"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v2/x"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1/a%2Fb"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1/a%2e"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1/a;b"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1//me"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1/x/../../v2/y"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1/live"), ipc("refused", "The live socket belongs to the desktop app.")},
      {request("GET", "/v1/live/x?token=t"), ipc("refused", "The live socket belongs to the desktop app.")},
      // The path as the service may read it: letter case and escaped letters do not hide the live socket or sign-in.
      {request("GET", "/v1/Live"), ipc("refused", "The live socket belongs to the desktop app.")},
      {request("GET", "/v1/LIVE/x"), ipc("refused", "The live socket belongs to the desktop app.")},
      {request("GET", "/v1/%6Cive"), ipc("refused", "The live socket belongs to the desktop app.")},
      {request("POST", "/v1/Auth/Refresh", {{"body", json_body}}), ipc("refused", "Sign-in calls go through the desktop app.")},
      {request("POST", "/v1/auth/VERIFY", {{"body", json_body}}), ipc("refused", "Sign-in calls go through the desktop app.")},
      // A backslash, which the URL parser would have made a slash.
      {request("GET", "/v1\\me"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1/a\\..\\live"), ipc("refused", "Only /v1/ paths are reachable.")},
      {request("GET", "/v1/auth/verify"), ipc("refused", "Sign-in calls go through the desktop app.")},
      {request("POST", "/v1/auth/verify/", {{"body", json_body}}), ipc("refused", "Sign-in calls go through the desktop app.")},
      {request("POST", "/v1/auth/refresh", {{"body", json_body}}), ipc("refused", "Sign-in calls go through the desktop app.")},
      {request("POST", "/v1/auth/logout"), ipc("refused", "Sign-in calls go through the desktop app.")},
      {request("GET", "/v1/auth"), ipc("refused", "Sign-in calls go through the desktop app.")},
      {request("PUT", "/v1/auth/magic-link", {{"body", json_body}}), ipc("refused", "Sign-in calls go through the desktop app.")},
      {request("GET", "/v1/me", {{"headers", pairs({{"Accept", "application/json\n"}})}}),
       ipc("bad_request", "A header value is invalid.")},
      {request("POST", "/v1/logs", {{"body", {{"kind", "json"}, {"text", std::string(4'194'305, ' ')}}}}),
       ipc("too_large", "The request is too large.")},
      {request("POST", "/v1/logs", {{"body", {{"kind", "multipart"}, {"parts", Json::array()}}}}),
       ipc("bad_request", "A form has one to eight parts.")},
      {request("POST", "/v1/auth/verify"), ipc("bad_request", "Sign in with an email and code, or a link.")},
      {request("POST", "/v1/auth/verify", {{"body", {{"kind", "json"}, {"text", R"({"email":"a@b.example"})"}}}}),
       ipc("bad_request", "Sign in with an email and code, or a link.")},
      {request("POST", "/v1/auth/verify", {{"body", {{"kind", "json"}, {"text", R"({"token":"t","code":"1"})"}}}}),
       ipc("bad_request", "Sign in with an email and code, or a link.")},
      {request("POST", "/v1/auth/verify",
               {{"body", {{"kind", "multipart"}, {"parts", {{{"name", "email"}, {"text", "a@b.example"}}}}}}}),
       ipc("bad_request", "Sign in with an email and code, or a link.")},
  };
  for (const Case& check : cases) {
    EXPECT_EQ(error_value(fetch(check.request)), check.error) << check.request.dump().substr(0, 200);
  }
  EXPECT_EQ(received().size(), before) << received().dump();
}

TEST_F(ApiProxyTest, TheLongestUrlAndTheEdgesOfTheRulesAreForwarded) {
  sign_in();
  const std::string longest = "/v1/" + std::string(2048 - base.size() - 4, 'a');
  ASSERT_EQ((base + longest).size(), 2048u);
  for (const std::string& path : {longest, std::string("/v1/livestream"), std::string("/v1/authors"),
                                  std::string("/v1/x?a=%2f")}) {
    const Json answer = ok_value(fetch(request("GET", path)));
    EXPECT_EQ(answer["status"], 404) << path;
  }
  const Json patched =
      ok_value(fetch(request("PATCH", "/v1/me", {{"body", {{"kind", "json"}, {"text", R"({"time_zone":"Europe/Oslo"})"}}}})));
  EXPECT_EQ(patched["status"], 200) << patched.dump();
  EXPECT_EQ(received("?path=/v1/livestream").size(), 1u);
}

TEST_F(ApiProxyTest, ThePageSignsInWithoutEverSeeingAToken) {
  const Json body = Json{{"email", kDemoEmail}, {"code", kDemoCode}, {"remember", true}};
  const Json answer =
      ok_value(fetch(request("POST", "/v1/auth/verify", {{"body", {{"kind", "json"}, {"text", body.dump()}}}})));
  ASSERT_EQ(answer["status"], 200);
  EXPECT_EQ(answer["headers"], Json::array({Json::array({"content-type", "application/json"})}));
  const Json copy = *json::parse(answer["body"].get<std::string>());
  EXPECT_EQ(copy["access_token"], "held-by-desktop");
  EXPECT_EQ(copy["refresh_token"], "held-by-desktop");
  EXPECT_TRUE(copy["user"].contains("id"));

  // The desktop now holds the session and uses it for the page.
  const host::SessionStatus status = ui->client->session().status_now();
  ASSERT_TRUE(status.signed_in);
  const Json me = ok_value(fetch(request("GET", "/v1/me", {{"headers", pairs({{"accept", "application/json"}})}})));
  EXPECT_EQ(me["status"], 200);
  EXPECT_EQ((*json::parse(me["body"].get<std::string>()))["user"]["id"], status.user_id);
  const Json logged = received("?path=/v1/me").back();
  ASSERT_TRUE(header(logged, "authorization"));
  EXPECT_TRUE(header(logged, "authorization")->starts_with("Bearer "));
  EXPECT_EQ(me.dump().find(header(logged, "authorization")->substr(7)), std::string::npos);

  // A wrong code is the service's answer, passed on as it is.
  const Json wrong = Json{{"email", kDemoEmail}, {"code", "000000"}};
  const Json refused =
      ok_value(fetch(request("POST", "/v1/auth/verify", {{"body", {{"kind", "json"}, {"text", wrong.dump()}}}})));
  EXPECT_EQ(refused["status"], 401);
}

// The page reads the answer's members in the record's order: status, headers, body.
TEST_F(ApiProxyTest, TheAnswerReachesThePageAsStatusHeadersAndBody) {
  sign_in();
  service->script(R"([{"match":{"path":"/v1/me"},"status":429,"headers":{"retry-after":"120"},)"
                  R"("body":{"error":"rate_limited"}}])");
  const std::string text = fw::page_text(ok_value(fetch(request("GET", "/v1/me"))));
  EXPECT_THAT(text, ::testing::StartsWith(R"({"status":429,"headers":[)")) << text;
  EXPECT_THAT(text, ::testing::HasSubstr(R"(["retry-after","120"])")) << text;
  EXPECT_THAT(text, ::testing::EndsWith(R"(],"body":"{\"error\":\"rate_limited\"}"})")) << text;
}

TEST_F(ApiProxyTest, OnlyTheKeptHeadersAndNoPageCredentialsReachTheService) {
  sign_in();
  const std::string capture = "0190f3a4-5b6c-7d8e-9f01-23456789abcd";
  const std::string item = "0190f3a4-5b6c-7d8e-af01-23456789abce";
  const Json headers = pairs({{"Accept", "application/json"},
                        {"accept", "text/plain"},
                        {"Authorization", "Bearer the-page-made-this-up"},
                        {"X-QUV-OP-ID", "op-1"},
                        {"cookie", "a=b\n"},  // dropped, so never checked
                        {"", "empty name"},
                        {"x-quv-log-capture", capture + "/" + item},
                        {"x-quv-log-shared", "1"},
                        {"x-quv-notify-outcome", "yes"},
                        {"x-client-time", "1"}});
  const Json answer = ok_value(fetch(request("POST", "/v1/logs", {{"headers", headers}, {"body", {{"kind", "json"}, {"text", R"({"id":"x"})"}}}})));
  EXPECT_LT(answer["status"].get<int>(), 500) << answer.dump();
  const Json logged = received("?path=/v1/logs").back();
  std::vector<std::pair<std::string, std::string>> page_headers;
  for (const Json& pair : logged["headers"]) {
    const std::string name = pair[0];
    if (name == "accept" || name.starts_with("x-quv-") || name == "cookie") page_headers.emplace_back(name, pair[1]);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {{"accept", "application/json"},
                                                                     {"accept", "text/plain"},
                                                                     {"x-quv-op-id", "op-1"},
                                                                     {"x-quv-log-capture", capture + "/" + item},
                                                                     {"x-quv-log-shared", "1"},
                                                                     {"x-quv-app-version", "1.1.1"}};
  EXPECT_EQ(page_headers, expected);
  EXPECT_NE(header(logged, "authorization"), "Bearer the-page-made-this-up");
  EXPECT_NE(header(logged, "x-client-time"), "1");
}

TEST_F(ApiProxyTest, TheLogFlagsPassOnlyInTheirStrictForms) {
  const std::string id = "0190f3a4-5b6c-7d8e-9f01-23456789abcd";
  struct Case {
    const char* name;
    std::string value;
    bool kept;
  };
  for (const Case& check : std::vector<Case>{{"x-quv-log-capture", id, true},
                                             {"x-quv-log-capture", id + "/" + id, true},
                                             {"x-quv-log-capture", id + "/", false},
                                             {"x-quv-log-capture", id + "/" + id + "/" + id, false},
                                             {"x-quv-log-capture", "0190F3A4-5B6C-7D8E-9F01-23456789ABCD", false},
                                             {"x-quv-log-capture", "0190f3a4-5b6c-4d8e-9f01-23456789abcd", false},
                                             {"x-quv-log-capture", "../../v1/me", false},
                                             {"x-quv-log-shared", "1", true},
                                             {"x-quv-log-shared", "true", false},
                                             {"x-quv-notify-outcome", "1", true},
                                             {"x-quv-notify-outcome", "1 ", false},
                                             {"x-quv-op-id", "anything at all", true}}) {
    EXPECT_EQ(is_forwarded_header(check.name, check.value), check.kept) << check.name << ": " << check.value;
  }
}

TEST_F(ApiProxyTest, SignedOutRequestsGoWithoutCredentialsAndTheirRefusalIsTheAnswer) {
  const Json answer = ok_value(fetch(request("GET", "/v1/me")));
  EXPECT_EQ(answer["status"], 401);
  EXPECT_FALSE(header(received("?path=/v1/me").back(), "authorization"));
}

TEST_F(ApiProxyTest, TheSignInMailAndNudgeAnswersNeverCarryTheAccountsToken) {
  sign_in();
  const Json mail = ok_value(fetch(request("POST", "/v1/auth/magic-link?source=app",
                                           {{"body", {{"kind", "json"}, {"text", R"({"email":"ada@example.com"})"}}}})));
  EXPECT_EQ(mail["status"], 202) << mail.dump();
  EXPECT_FALSE(header(received("?path=/v1/auth/magic-link").back(), "authorization"));

  const Json nudge = ok_value(fetch(request("POST", "/v1/nudges/n1/dismiss",
                                            {{"headers", pairs({{"x-nudge-token", "not-a-real-one"}})},
                                             {"body", {{"kind", "json"}, {"text", R"({"at":"2026-01-01T00:00:00.000Z"})"}}}})));
  EXPECT_GE(nudge["status"].get<int>(), 400);
  const Json logged = received("?path=/v1/nudges/n1/dismiss").back();
  EXPECT_FALSE(header(logged, "authorization"));
  EXPECT_EQ(header(logged, "x-nudge-token"), "not-a-real-one");
}

TEST_F(ApiProxyTest, A401IsRefreshedOnceAndSentOnceMore) {
  sign_in();
  ASSERT_EQ(service->control("POST", "/expire", R"({"all":true})").status, 200);
  const Json answer = ok_value(fetch(request("GET", "/v1/me")));
  EXPECT_EQ(answer["status"], 200);
  EXPECT_EQ(received("?path=/v1/me").size(), 2u);
  EXPECT_EQ(received("?path=/v1/auth/refresh").size(), 1u);

  // The second answer is the result, even another 401; there is no second refresh.
  service->script(R"([{"match":{"path":"/v1/me"},"status":401,"times":2,"body":{"error":"nope"}}])");
  const Json twice = ok_value(fetch(request("GET", "/v1/me")));
  EXPECT_EQ(twice["status"], 401);
  EXPECT_EQ(received("?path=/v1/me").size(), 4u);
  EXPECT_EQ(received("?path=/v1/auth/refresh").size(), 2u);
}

TEST_F(ApiProxyTest, AnswersThatCarryASessionTokenAreWithheld) {
  sign_in();
  struct Case {
    int status;
    std::string body;
    bool withheld;
  };
  for (const Case& check : std::vector<Case>{{200, R"({"refresh_token":null})", true},
                                             {201, R"({"access_token":"x","ok":true})", true},
                                             {200, R"({"data":{"access_token":"x"}})", true},
                                             {200, R"([{"access_token":"x"}])", true},
                                             {200, R"({"items":[1,{"user":{"refresh_token":"x"}}]})", true},
                                             {200, "\xEF\xBB\xBF{\"access_token\":\"x\"}", true},
                                             {200, "\xEF\xBB\xBF[{\"data\":{\"refresh_token\":\"x\"}}]", true},
                                             // Naming the field is no token.
                                             {200, R"({"error":"missing","field":"access_token"})", false},
                                             {200, R"(["access_token","refresh_token"])", false},
                                             {200, "access_token", false},
                                             // Every answer is tested, an error answer's too.
                                             {400, R"({"access_token":"x"})", true}}) {
    service->script(Json{{"match", {{"path", "/v1/tokens"}}}, {"status", check.status}, {"body", check.body},
                         {"headers", {{"content-type", "application/json"}}}}
                        .dump());
    const Json answer = ok_value(fetch(request("GET", "/v1/tokens")));
    if (check.withheld) {
      EXPECT_EQ(answer, (Json{{"status", 502},
                              {"headers", pairs({{"content-type", "application/json"}})},
                              {"body", R"({"error":"desktop_blocked","message":"This answer carries a session token, which the desktop app keeps to itself."})"}}))
          << check.body;
    } else {
      EXPECT_EQ(answer["status"], check.status) << check.body;
      EXPECT_EQ(answer["body"], check.body);
    }
  }
}

// Answers the strict reader refuses for another reason are still read by the page's own JSON reading, which finds
// the token: each such form is withheld on every route, the desktop's own sign-in included.
TEST(ApiProxy, ATokenTheStrictReaderCannotReadNeverReachesThePage) {
  const std::string blocked =
      R"({"error":"desktop_blocked","message":"This answer carries a session token, which the desktop app keeps to itself."})";
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const struct {
    const char* what;
    std::string body;
  } forms[] = {
      {"a repeated key", R"({"access_token":"t","access_token":"t"})"},
      {"a byte that is not UTF-8 in another member", "{\"note\":\"\xC3(\",\"refresh_token\":\"t\"}"},
      {"nesting past 128 in another member", R"({"deep":)" + deep + R"(,"access_token":"t"})"},
      {"a lone surrogate", R"({"name":"\ud800","refresh_token":"t"})"},
      {"an escaped key", R"({"acc\u0065ss_token":"t"})"},
      {"a body cut off after the token", R"({"refresh_token":"t","user":{)"},
      {"a token below the top level", R"({"data":{"session":{"access_token":"t"}}})"},
      {"a token in an array", R"([{"refresh_token":"t"}])"},
      {"a byte-order mark before the body", "\xEF\xBB\xBF{\"access_token\":\"t\"}"},
  };
  for (const auto& form : forms) {
    for (const char* route : {"account", "sign-in"}) {
      quv::test::LoopbackHttpServer server;
      // The sign-in's verification answered 201 is relayed to the page, not taken as a session.
      quv::test::ScriptedAnswer answer = quv::test::ScriptedAnswer::json(std::string(route) == "account" ? 200 : 201, form.body);
      server.push(answer);
      CommandsApp app;
      auto ui = make_ui_host(*app.runtime, server.base_url() + "/");
      app.builder.manage_shared(ui);
      app.start();
      Json request = {{"method", "GET"}, {"url", server.base_url() + "/v1/me"}};
      if (std::string(route) == "sign-in") {
        request = {{"method", "POST"},
                   {"url", server.base_url() + "/v1/auth/verify"},
                   {"body", {{"kind", "json"}, {"text", R"({"email":"a@b.example","code":"1"})"}}}};
      }
      const Json page = ok_value(app.call("main", "api_fetch", {{"request", request}}));
      EXPECT_EQ(page["status"], 502) << form.what << " on the " << route << " route";
      EXPECT_EQ(page["body"], blocked) << form.what << " on the " << route << " route";
      EXPECT_EQ(page.dump().find("\"t\""), std::string::npos) << form.what;
      ASSERT_TRUE(server.wait_for_requests(1)) << form.what;
      EXPECT_FALSE(ui->client->session().status_now().signed_in) << form.what;
    }
  }
}

TEST_F(ApiProxyTest, AFileAnswerIsRefusedRatherThanCorrupted) {
  sign_in();
  service->script(R"({"match":{"path":"/v1/export"},"status":200,"body":"PK\u0003\u0004",
                      "headers":{"content-type":"application/zip","content-disposition":"attachment"}})");
  EXPECT_EQ(error_value(fetch(request("GET", "/v1/export"))),
            ipc("network", "The api answered with a file, which the desktop app can't pass on."));
  service->script(R"({"match":{"path":"/v1/export"},"status":200,"body":"day,minutes\n1,30\n",
                      "headers":{"content-type":"text/csv; charset=utf-8","content-disposition":"attachment"}})");
  const Json csv = ok_value(fetch(request("GET", "/v1/export")));
  EXPECT_EQ(csv["body"], "day,minutes\n1,30\n");
  EXPECT_EQ(csv["headers"], pairs({{"content-type", "text/csv; charset=utf-8"}, {"content-disposition", "attachment"}}));
}

TEST(ApiProxy, InvalidUtf8ReachesThePageAsReplacementCharacters) {
  quv::test::LoopbackHttpServer server;
  quv::test::ScriptedAnswer broken;
  broken.headers = {{"Content-Type", "text/plain"}};
  broken.body = "a\xC3(b\xF0\x9F\x98";
  server.push(broken);
  CommandsApp app;
  auto ui = make_ui_host(*app.runtime, "http://127.0.0.1:" + std::to_string(server.port()) + "/");
  app.builder.manage_shared(ui);
  app.start();
  const Json answer = ok_value(app.call(
      "main", "api_fetch",
      {{"request", {{"method", "GET"}, {"url", "http://127.0.0.1:" + std::to_string(server.port()) + "/v1/text"}}}}));
  EXPECT_EQ(answer["body"], "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
}

TEST(ApiProxy, TheRouteFollowsMethodAndPathAndTheRequestStaysOnTheService) {
  const url::Url base = *url::parse("https://api.quv.example/");
  struct Case {
    const char* method;
    const char* url;
    ProxyRoute route;
    const char* sent;
  };
  for (const Case& check : std::vector<Case>{
           {"GET", "https://api.quv.example:443/v1/me", ProxyRoute::Account, "https://api.quv.example/v1/me"},
           {"GET", "https://API.quv.example/v1/a/./b?q=1", ProxyRoute::Account, "https://api.quv.example/v1/a/b?q=1"},
           {"POST", "https://api.quv.example/v1/auth/verify", ProxyRoute::SignInVerification,
            "https://api.quv.example/v1/auth/verify"},
           {"POST", "https://api.quv.example/v1/auth/magic-link?x=1", ProxyRoute::MagicLink,
            "https://api.quv.example/v1/auth/magic-link?x=1"}}) {
    auto checked = check_proxy_request(ProxyRequest{check.method, check.url, {}, std::nullopt}, base);
    ASSERT_TRUE(checked) << check.url;
    EXPECT_EQ(checked->route, check.route) << check.url;
    EXPECT_EQ(checked->url.href(), check.sent);
  }
}

TEST(ProxyRecords, ARequestIsReadStrictly) {
  struct Case {
    Json request;
    const char* problem;  // nullptr: it reads
  };
  const std::vector<Case> cases = {
      {{{"method", "GET"}, {"url", "u"}}, nullptr},
      {{{"method", "GET"}, {"url", "u"}, {"body", nullptr}}, nullptr},
      {{{"method", "GET"}, {"url", "u"}, {"mode", "cors"}},
       "unknown field `mode`, expected `method`, `url`, `headers` or `body`"},
      {{{"method", "GET"}, {"url", "u"}, {"headers", nullptr}}, "invalid type: null, expected a sequence"},
      {{{"method", "GET"}, {"url", "u"}, {"headers", Json::array({Json::array({"a"})})}},
       "invalid length 1, expected a tuple of size 2"},
      {{{"method", "GET"}, {"url", "u"}, {"headers", Json::array({Json::array({"a", "b", "c"})})}},
       "invalid length 3, expected a tuple of size 2"},
      {{{"method", "GET"}, {"url", "u"}, {"headers", Json::array({Json::array({"a", 1})})}},
       "invalid type: integer `1`, expected a string"},
      {{{"method", "GET"}, {"url", "u"}, {"body", {{"kind", "json"}, {"text", "{}"}, {"x", 1}}}},
       "unknown field `x`, expected `kind` or `text`"},
      {{{"method", "GET"}, {"url", "u"}, {"body", {{"text", "{}"}}}}, "missing field `kind`"},
      {{{"method", "GET"}, {"url", "u"}, {"body", {{"kind", "text"}, {"text", "{}"}}}},
       "unknown variant `text`, expected `json` or `multipart`"},
      {{{"method", "GET"}, {"url", "u"}, {"body", {{"kind", "multipart"}, {"parts", {{{"text", "x"}}}}}}},
       "missing field `name`"},
      {{{"method", "GET"}, {"url", "u"}, {"body", {{"kind", "multipart"}, {"parts", {{{"name", "n"}, {"text", "x"}, {"base64", "eA=="}}}}}}},
       nullptr},
      {{{"url", "u"}}, "missing field `method`"},
  };
  for (const Case& check : cases) {
    auto read = read_proxy_request(check.request);
    if (check.problem == nullptr) {
      EXPECT_TRUE(read) << check.request.dump() << ": " << (read ? "" : read.error());
    } else {
      ASSERT_FALSE(read) << check.request.dump();
      EXPECT_EQ(read.error(), check.problem);
    }
  }
}

TEST(ProxyRecords, TheSignInProofIsAnEmailWithACodeOrATokenAlone) {
  auto kind = [](std::string_view bytes) -> std::string {
    auto proof = read_sign_in_proof(bytes);
    if (!proof) return "none";
    return std::holds_alternative<host::VerifyCode>(*proof) ? "code" : "token";
  };
  EXPECT_EQ(kind(R"({"email":"a@b","code":"123456","extra":[1]})"), "code");
  EXPECT_EQ(kind(R"({"email":"a@b","code":"123456","token":null})"), "code");
  EXPECT_EQ(kind(R"( {"token":"t"} )"), "token");
  EXPECT_EQ(kind(R"({})"), "none");
  EXPECT_EQ(kind(R"({"email":"a@b"})"), "none");
  EXPECT_EQ(kind(R"({"token":"t","code":"1"})"), "none");
  EXPECT_EQ(kind(R"({"token":"t"}x)"), "none");
  EXPECT_EQ(kind(R"({"token":5})"), "none");
  EXPECT_EQ(kind(R"({"token":"a","token":"b"})"), "none");
  EXPECT_EQ(kind(R"(["token"])"), "none");
}

}  // namespace
}  // namespace quv::app
