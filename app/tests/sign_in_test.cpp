// Signing in and out as the interface and the browser do it, with the interface host's plugin over the stand-in
// service: the session and sign-in commands, the Google sign-in's return link (also through a later start of the
// program), and the session watcher that tells every window.
#include <gtest/gtest.h>

#include <condition_variable>

#include "app/commands/sign_in.hpp"
#include "app/tests/commands_fixture.hpp"
#include "framework/plugins/single_instance.hpp"
#include "quv-core/log/log.hpp"
#include "quv-host/net/http_client.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::sign_in_test {
namespace {

using namespace testing;

constexpr const char* kDemoEmail = "demo@quv.example";
constexpr const char* kDemoCode = "246810";
const std::vector<std::string> kWindowLabels = {"main", "quick-log", "tray", "meeting", "capture"};

Json ipc(const char* kind, const std::string& message) {
  return Json{{"code", nullptr}, {"kind", kind}, {"message", message}, {"status", nullptr}};
}

// A vault whose first read waits until the test opens it, so that pages can listen before the first status.
class GatedVault final : public host::SessionVault {
 public:
  host::VaultRead read() override {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
    return inner.read();
  }
  bool write(const std::string& text) override { return inner.write(text); }
  bool remove() override { return inner.remove(); }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  quv::test::FakeVault inner;

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class SignInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = new quv::testing::StandIn(); }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }

  void SetUp() override {
    service->reset(true);
    UiHostOptions options;
    options.runtime = app.runtime;
    options.base_url = service->base_url() + "/";
    options.clock = clock;
    options.open_vault = [vault = vault](std::string_view) { return vault; };
    options.start_live = live.starter();
    app.builder.plugin(make_ui_host_plugin(std::move(options)));
    app.builder.plugin(std::make_unique<fw::DeepLinkPlugin>());
  }

  // Starts the program's side and opens every window with a page that follows the session.
  void start(bool stored_session = false) {
    if (stored_session) {
      const quv::testing::StandInSession session = service->sign_in();
      vault->inner.write(Json{{"v", 1},
                              {"refresh_token", session.refresh_token},
                              {"refresh_expires_at", session.answer["refresh_expires_at"]},
                              {"user_id", session.user_id},
                              {"device_id", session.device_id}}
                             .dump());
    }
    app.start();
    fw::AppHandle handle = app.handle();
    // What the application's set-up does with deep links.
    handle.listen(std::string(kDeepLinkEvent), [handle](const fw::Event& event) { on_deep_link_urls(handle, event.payload); });
    for (const std::string& label : kWindowLabels) listen(*app.window(label), "session://changed");
    listen(*app.window("main"), "navigate");
    listen(*app.window("main"), "sign-in://refused");
    vault->open();
  }

  std::shared_ptr<UiHost> ui() { return app.handle().try_state<UiHost>(); }
  Json received(std::string_view query = {}) { return service->requests(query); }
  Json call(const std::string& command, Json args = Json::object()) { return app.call("main", command, std::move(args)); }

  // Every open window's page has last heard `status`.
  void expect_every_window_heard(const Json& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const std::string& label : kWindowLabels) {
      auto window = app.window(label);
      while (std::chrono::steady_clock::now() < deadline &&
             (heard(*window, "session://changed").empty() || heard(*window, "session://changed").back() != status)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_FALSE(heard(*window, "session://changed").empty()) << label;
      EXPECT_EQ(heard(*window, "session://changed").back(), status) << label;
    }
  }

  // The small windows, built again after a sign-out closed them, with pages that follow the session.
  void reopen_small_windows() {
    app.backend->sync([] {});
    for (const std::string& label : kWindowLabels) listen(*app.window(label), "session://changed");
  }

  // The live connection's Start and StopIfRunning so far (the main window's focus also sends Wake).
  std::vector<LiveCommand> live_switches() {
    std::vector<LiveCommand> out;
    for (LiveCommand command : live.taken()) {
      if (command != LiveCommand::Wake) out.push_back(command);
    }
    return out;
  }

  // The browser's part of a Google sign-in: it opens the start page, which sends it on to the sign-in link.
  std::string follow_in_browser(const std::string& start_url) {
    auto http = host::HttpClient::create(host::HttpClientOptions{"test-browser", 10'000, false});
    host::HttpRequest request;
    request.url = start_url;
    auto answer = quv::test::block_on(*app.runtime, http->async_send(std::move(request)));
    auto* response = std::get_if<host::HttpResponse>(&answer);
    if (response == nullptr || response->status != 302) return {};
    for (const auto& [name, value] : response->headers) {
      if (name == "location" || name == "Location") return value;
    }
    return {};
  }

  static quv::testing::StandIn* service;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(T0);
  std::shared_ptr<GatedVault> vault = std::make_shared<GatedVault>();
  RecordingLive live;
  CommandsApp app;
};

quv::testing::StandIn* SignInTest::service = nullptr;

const Json kSignedOutNoReason = {{"state", "signed_out"}, {"reason", nullptr}};

Json signed_in_as(const host::SessionStatus& status) {
  return {{"state", "signed_in"}, {"user_id", status.user_id}, {"device_id", status.device_id}};
}

TEST_F(SignInTest, EveryWindowHearsTheFirstStatusOnceTheStoredSessionIsRead) {
  start(true);
  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed"));
  const host::SessionStatus status = ui()->client->session().status_now();
  ASSERT_TRUE(status.signed_in);
  expect_every_window_heard(signed_in_as(status));
  for (const std::string& label : kWindowLabels) EXPECT_EQ(heard(*app.window(label), "session://changed").size(), 1u);
  EXPECT_TRUE(ui()->signed_in.load());
  EXPECT_EQ(live_switches(), std::vector<LiveCommand>{LiveCommand::Start});
  EXPECT_EQ(ok_value(call("session_status")), signed_in_as(status));
}

TEST_F(SignInTest, SignInByCodeFromThePage) {
  start();
  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed"));
  EXPECT_EQ(heard(*app.window("main"), "session://changed"), std::vector<Json>{kSignedOutNoReason});
  EXPECT_FALSE(ui()->signed_in.load());
  EXPECT_EQ(live_switches(), std::vector<LiveCommand>{LiveCommand::StopIfRunning});
  reopen_small_windows();  // signed out, the first status closed them

  const Json status = ok_value(call("sign_in_code", {{"email", std::string("  ") + kDemoEmail + "\t"}, {"code", kDemoCode}}));
  EXPECT_EQ(status["state"], "signed_in");
  expect_every_window_heard(status);
  EXPECT_TRUE(ui()->signed_in.load());
  EXPECT_EQ(live_switches(), std::vector<LiveCommand>{LiveCommand::Start});
  // The address went without its blanks; the page never saw a token.
  const Json verify = received("?path=/v1/auth/verify").back();
  EXPECT_EQ(json::parse(verify["body"].get<std::string>())->value("email", ""), kDemoEmail);
  EXPECT_TRUE(vault->inner.text().has_value());

  const Json wrong = error_value(call("sign_in_code", {{"email", kDemoEmail}, {"code", "000000"}}));
  EXPECT_EQ(wrong["kind"], "http");
  EXPECT_EQ(wrong["status"], 401);
}

TEST_F(SignInTest, MalformedSignInsNeverReachTheService) {
  start();
  struct Case {
    const char* command;
    Json args;
    const char* message;
  };
  const std::string at_255 = std::string(250, 'a') + "@b.co";
  const std::vector<Case> cases = {
      {"sign_in_code", {{"email", at_255}, {"code", "123456"}}, "Enter your email address."},
      {"sign_in_code", {{"email", " \u3000 "}, {"code", "123456"}}, "Enter your email address."},
      {"sign_in_code", {{"email", "ada.example.com"}, {"code", "123456"}}, "Enter your email address."},
      {"sign_in_code", {{"email", "nobody"}, {"code", "12"}}, "Enter your email address."},
      {"sign_in_code", {{"email", "@"}, {"code", "12345"}}, "The code is 6 digits."},
      {"sign_in_code", {{"email", "a@b"}, {"code", "1234567"}}, "The code is 6 digits."},
      {"sign_in_code", {{"email", "a@b"}, {"code", " 12345"}}, "The code is 6 digits."},
      {"sign_in_code", {{"email", "a@b"}, {"code", "12345a"}}, "The code is 6 digits."},
      {"sign_in_code", {{"email", "a@b"}, {"code", "１２３４５６"}}, "The code is 6 digits."},
      {"sign_in_token", {{"token", std::string(31, 'a')}}, "That sign-in link isn't valid."},
      {"sign_in_token", {{"token", std::string(129, 'a')}}, "That sign-in link isn't valid."},
      {"sign_in_token", {{"token", std::string(40, 'a') + "="}}, "That sign-in link isn't valid."},
      {"sign_in_token", {{"token", std::string(40, 'a') + "."}}, "That sign-in link isn't valid."},
  };
  for (const Case& check : cases) {
    EXPECT_EQ(error_value(call(check.command, check.args)), ipc("bad_request", check.message)) << check.args.dump();
  }
  EXPECT_EQ(received("?path_prefix=/v1/auth").size(), 0u);
  EXPECT_TRUE(is_sign_in_token(std::string(32, 'a')));
  EXPECT_TRUE(is_sign_in_token(std::string(126, 'Z') + "-_"));
}

TEST_F(SignInTest, GoogleSignInCompletesThroughTheLinkOfALaterStart) {
  const auto socket = std::filesystem::path(::testing::TempDir()) / ("quv-links-" + std::to_string(::getpid()) + ".sock");
  app.builder.plugin(std::make_unique<fw::SingleInstancePlugin>(
      [](const fw::AppHandle& handle, std::vector<std::string> args, std::string cwd) {
        on_second_instance(handle, args, cwd);
      },
      [] {}, socket));
  start();
  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed"));
  reopen_small_windows();
  ASSERT_TRUE(app.window("main")->hide());

  EXPECT_EQ(ok_value(call("sign_in_google")), nullptr);
  const std::vector<std::string> opened = app.browser.links();
  ASSERT_EQ(opened.size(), 1u);
  const auto start_url = url::parse(opened[0]);
  ASSERT_TRUE(start_url);
  EXPECT_EQ(start_url->pathname(), "/v1/auth/google/start");
  const url::SearchParams query = url::search_params(*start_url);
  ASSERT_EQ(query.size(), 2u);
  EXPECT_EQ(query.pairs()[0], (std::pair<std::string, std::string>{"return", "app"}));
  const std::string verifier = ui()->client->with_pending_google([](auto& pending) { return pending->verifier; });
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(query.get("code_challenge"), pkce_challenge(verifier));

  const std::string link = follow_in_browser(opened[0]);
  ASSERT_TRUE(link.starts_with("quv://auth/verify?token=")) << link;
  clock->advance_ms(10'000);
  // The system starts the program again with the link; that start hands it over and ends.
  fw::Builder later(std::make_shared<fw::headless::HeadlessBackend>());
  later.args({"/usr/bin/quv-desktop", link})
      .plugin(std::make_unique<fw::SingleInstancePlugin>([](const fw::AppHandle&, std::vector<std::string>, std::string) {},
                                                         [] {}, socket));
  EXPECT_FALSE(later.build(config::make_context(config::embedded_assets())));

  ASSERT_TRUE(wait_heard(*app.window("main"), "navigate"));
  EXPECT_EQ(heard(*app.window("main"), "navigate").back(), (Json{{"path", "/"}}));
  EXPECT_TRUE(app.window("main")->visible());
  const host::SessionStatus status = ui()->client->session().status_now();
  ASSERT_TRUE(status.signed_in);
  expect_every_window_heard(signed_in_as(status));
  const Json verify = received("?path=/v1/auth/verify").back();
  EXPECT_EQ(json::parse(verify["body"].get<std::string>())->value("code_verifier", ""), verifier);
  EXPECT_FALSE(ui()->client->with_pending_google([](auto& pending) { return pending.has_value(); }));

  // The same link once more finds nothing waiting.
  log::Capture logs;
  on_deep_link_urls(app.handle(), Json::array({link}));
  for (int i = 0; i < 500 && logs.records().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(logs.contains(log::Level::Info, kCommandsUiLogTarget,
                            "a sign-in link came with no Google sign-in waiting; ignored"));
}

TEST_F(SignInTest, LinksWithoutAWaitingSignInOrOfAnotherFormAreIgnoredWithTheirLogLine) {
  start();
  const std::string token(40, 'k');
  log::Capture logs;
  on_deep_link_urls(app.handle(), Json::array({"quv://auth/verify?token=" + token, "quv://AUTH/verify?token=" + token,
                                               "quv://auth/verify?token=" + token + "&state=y"}));
  auto count = [&](std::string_view message) {
    size_t n = 0;
    for (const log::Record& record : logs.records()) n += record.message == message;
    return n;
  };
  for (int i = 0; i < 500 && logs.records().size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(count("a sign-in link came with no Google sign-in waiting; ignored"), 1u);
  EXPECT_EQ(count("an quv:// link that isn't a sign-in was ignored"), 2u);
  EXPECT_EQ(received("?path=/v1/auth/verify").size(), 0u);
}

TEST_F(SignInTest, AWaitingSignInIsUsableForTenMinutesAndARefusalReachesTheMainWindow) {
  start();
  const std::string link = "quv://auth/verify?token=" + std::string(40, 'k');
  ui()->client->set_pending_google(host::PendingGoogleSignIn{std::string(43, 'v'), T0});
  log::Capture logs;
  clock->set_now_ms(T0 + 600'001);
  on_deep_link_urls(app.handle(), Json::array({link}));
  for (int i = 0; i < 500 && logs.records().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(logs.contains(log::Level::Info, kCommandsUiLogTarget,
                            "a sign-in link came with no Google sign-in waiting; ignored"));
  // The stale sign-in stays where it was.
  EXPECT_TRUE(ui()->client->with_pending_google([](auto& pending) { return pending.has_value(); }));

  clock->set_now_ms(T0 + 600'000);
  on_deep_link_urls(app.handle(), Json::array({link}));
  ASSERT_TRUE(wait_heard(*app.window("main"), "sign-in://refused"));
  const Json refusal = heard(*app.window("main"), "sign-in://refused").back();
  EXPECT_EQ(refusal["kind"], "http");
  EXPECT_EQ(refusal["status"], 401);
  EXPECT_TRUE(refusal["code"].is_string());
  EXPECT_TRUE(logs.contains(log::Level::Warn, kCommandsUiLogTarget, "a Google sign-in link was refused (Http)"));
  EXPECT_EQ(heard(*app.window("main"), "navigate").size(), 0u);
  EXPECT_FALSE(ui()->client->with_pending_google([](auto& pending) { return pending.has_value(); }));
  const Json verify = received("?path=/v1/auth/verify").back();
  EXPECT_EQ(json::parse(verify["body"].get<std::string>())->value("code_verifier", ""), std::string(43, 'v'));
}

// Another program destroyed the main window: a refused link makes a new one, whose page hears the refusal once it
// listens, which its boot does only after its first paint.
TEST_F(SignInTest, ARefusalReachesAMainWindowMadeAgainOnceItsPageListens) {
  start();
  auto gone = app.window("main");
  gone->destroy_from_outside();
  ui()->client->set_pending_google(host::PendingGoogleSignIn{std::string(43, 'v'), T0});
  log::Capture logs;
  on_deep_link_urls(app.handle(), Json::array({"quv://auth/verify?token=" + std::string(40, 'k')}));
  std::shared_ptr<fw::headless::HeadlessWindow> made;
  for (int i = 0; i < 500 && !(made && made != gone); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    made = app.backend->window("main");  // only looks: the fixture's window() would make one first and race the program
  }
  ASSERT_TRUE(made && made != gone);
  const auto refused = [&] {
    return logs.contains(log::Level::Warn, kCommandsUiLogTarget, "a Google sign-in link was refused (Http)");
  };
  for (int i = 0; i < 500 && !refused(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  app.backend->sync([] {});
  listen(*made, "sign-in://refused");
  ASSERT_TRUE(wait_heard(*made, "sign-in://refused"));
  EXPECT_EQ(heard(*made, "sign-in://refused").back()["status"], 401);
}

TEST_F(SignInTest, SignOutReachesEveryWindowAndClosesTheSmallOnes) {
  start(true);
  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed"));
  (void)live_switches();
  reopen_small_windows();
  const Json me = ok_value(call("api_fetch", {{"request", {{"method", "GET"}, {"url", service->base_url() + "/v1/me"}}}}));
  ASSERT_EQ(me["status"], 200);  // the session now holds an access token

  const Json status = ok_value(call("sign_out"));
  EXPECT_EQ(status, (Json{{"state", "signed_out"}, {"reason", "signed_out"}}));
  const Json logout = received("?path=/v1/auth/logout").back();
  EXPECT_EQ(logout["method"], "POST");
  bool bearer = false;
  for (const Json& pair : logout["headers"]) bearer |= pair[0] == "authorization";
  EXPECT_TRUE(bearer);

  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed", 2));
  app.backend->sync([] {});
  for (const char* gone : {"quick-log", "tray", "capture"}) EXPECT_FALSE(app.handle().get_window(gone)) << gone;
  for (const char* kept : {"main", "meeting"}) {
    EXPECT_EQ(heard(*app.window(kept), "session://changed").back(), status) << kept;
  }
  EXPECT_FALSE(ui()->signed_in.load());
  EXPECT_EQ(live_switches(), std::vector<LiveCommand>{LiveCommand::StopIfRunning});
  EXPECT_FALSE(vault->inner.text().has_value());

  // Signed out already: nothing is sent, the status stays.
  EXPECT_EQ(ok_value(call("sign_out")), status);
  EXPECT_EQ(received("?path=/v1/auth/logout").size(), 1u);
}

TEST_F(SignInTest, SignOutWithAnExpiredTokenTellsTheServiceNothing) {
  start(true);
  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed"));
  const Json me = ok_value(call("api_fetch", {{"request", {{"method", "GET"}, {"url", service->base_url() + "/v1/me"}}}}));
  ASSERT_EQ(me["status"], 200);
  clock->advance_ms(2 * 24 * 3600 * 1000LL);  // far past the access token's life
  EXPECT_EQ(ok_value(call("sign_out")), (Json{{"state", "signed_out"}, {"reason", "signed_out"}}));
  EXPECT_EQ(received("?path=/v1/auth/logout").size(), 0u);
  EXPECT_FALSE(vault->inner.text().has_value());
}

TEST_F(SignInTest, OnlyTheLatestGoogleSignInWaitsAndTheLinksTokenFromThePageCompletesIt) {
  start();
  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed"));
  reopen_small_windows();
  auto waiting = [&] {
    return ui()->client->with_pending_google(
        [](auto& pending) { return pending ? pending->verifier : std::string(); });
  };
  std::vector<std::string> verifiers;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ok_value(call("sign_in_google")), nullptr);
    verifiers.push_back(waiting());
    const auto opened = url::parse(app.browser.links().at(i));
    ASSERT_TRUE(opened);
    EXPECT_EQ(url::search_params(*opened).get("code_challenge"), pkce_challenge(verifiers.back()));
  }
  EXPECT_NE(verifiers[0], verifiers[1]);

  // No browser: the page hears why, and the sign-in still waits for its link.
  app.browser.fails = true;
  EXPECT_EQ(error_value(call("sign_in_google")), ipc("unavailable", "The browser couldn't be opened."));
  const std::string latest = waiting();
  ASSERT_EQ(latest.size(), 43u);
  EXPECT_NE(latest, verifiers[1]);

  // The user opens the start page by hand; the page hands the link's token over.
  const std::string link = follow_in_browser(google_start_url(ui()->client->base_url(), pkce_challenge(latest)).href());
  const std::optional<std::string> token = sign_in_link_token(link);
  ASSERT_TRUE(token) << link;
  const Json status = ok_value(call("sign_in_token", {{"token", *token}}));
  EXPECT_EQ(status["state"], "signed_in");
  const Json verify = received("?path=/v1/auth/verify").back();
  EXPECT_EQ(json::parse(verify["body"].get<std::string>())->value("code_verifier", ""), latest);
  EXPECT_EQ(waiting(), "");
  expect_every_window_heard(status);
}

TEST_F(SignInTest, ALostSessionReachesEveryWindow) {
  start(true);
  ASSERT_TRUE(wait_heard(*app.window("main"), "session://changed"));
  service->script(R"({"match":{"path":"/v1/auth/refresh"},"status":401,"body":{"error":"refresh_rejected"}})");
  // The first request refreshes the stored session's token, which the service now refuses.
  const Json me = ok_value(call("api_fetch", {{"request", {{"method", "GET"}, {"url", service->base_url() + "/v1/me"}}}}));
  EXPECT_EQ(me["status"], 401);
  const Json lost = {{"state", "signed_out"}, {"reason", "refresh_rejected"}};
  // The small windows close first; the others hear why.
  for (const char* kept : {"main", "meeting"}) {
    ASSERT_TRUE(wait_heard(*app.window(kept), "session://changed", 2)) << kept;
    EXPECT_EQ(heard(*app.window(kept), "session://changed").back(), lost) << kept;
  }
  app.backend->sync([] {});
  for (const char* gone : {"quick-log", "tray", "capture"}) EXPECT_FALSE(app.handle().get_window(gone)) << gone;
  EXPECT_FALSE(ui()->signed_in.load());
}

TEST_F(SignInTest, ALaterStartShowsTheMainWindowUnlessANotificationStartedIt) {
  start();
  ASSERT_TRUE(app.window("main")->hide());
  on_second_instance(app.handle(), {"/usr/bin/quv-desktop", "-ToastActivated"}, "/");
  app.backend->sync([] {});
  EXPECT_FALSE(app.window("main")->visible());
  app.window("main")->set_minimized(true);
  on_second_instance(app.handle(), {"/usr/bin/quv-desktop", "--autostart"}, "/");
  app.backend->sync([] {});
  EXPECT_TRUE(app.window("main")->visible());
  EXPECT_FALSE(app.window("main")->minimized());
}

TEST(SignInLinks, OnlyTheOneLinkFormCarriesAToken) {
  const std::string token(40, 'k');
  struct Case {
    std::string link;
    bool valid;
  };
  for (const Case& check : std::vector<Case>{{"quv://auth/verify?token=" + token, true},
                                             {"QUV://auth/verify?token=" + token, true},
                                             {"quv://auth:99/verify?token=" + token + "#x", true},
                                             {"quv://auth/verify?token=" + token + "&", true},
                                             {"quv://auth/verify?&token=" + token, true},
                                             {"quv://auth/verify?token=%6B" + token.substr(1), true},
                                             {"quv://AUTH/verify?token=" + token, false},
                                             {"quv://auth/verify/?token=" + token, false},
                                             {"quv://auth/Verify?token=" + token, false},
                                             {"quv://auth/verify?token=" + token + "&state=y", false},
                                             {"quv://auth/verify?token", false},
                                             {"quv://auth/verify?token=" + token.substr(9), false},
                                             {"quv://auth/verify?token=" + token.substr(1) + "+", false},
                                             {"https://auth/verify?token=" + token, false},
                                             {"quv:auth/verify?token=" + token, false}}) {
    EXPECT_EQ(sign_in_link_token(check.link).has_value(), check.valid) << check.link;
  }
  EXPECT_EQ(sign_in_link_token("quv://auth/verify?token=%6B" + token.substr(1)), token);
}

TEST(SignInLinks, ThePkceChallengeIsTheS256OfTheVerifier) {
  // The example pair of RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  SeededRandom random(1);
  const PkcePair pair = make_pkce_pair(random);
  EXPECT_EQ(pair.verifier.size(), 43u);
  EXPECT_EQ(pair.challenge, pkce_challenge(pair.verifier));
  EXPECT_EQ(google_start_url(*url::parse("https://api.quv.example/"), pair.challenge).href(),
            "https://api.quv.example/v1/auth/google/start?return=app&code_challenge=" + pair.challenge);
}

}  // namespace
}  // namespace quv::app::sign_in_test
