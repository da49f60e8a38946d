// The interface host's plugin: what its set-up puts under management, and the guard that keeps every webview on
// the application's own pages.
#include <gtest/gtest.h>

#include "app/commands/ui_host.hpp"
#include "app/tests/commands_fixture.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/version.hpp"

namespace quv::app {
namespace {

using namespace testing;

TEST(NavigationGuard, OnlyTheApplicationsOwnPagesAndAboutBlank) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"quv://localhost/", true},
      {"quv://localhost:8080/settings?x#y", true},
      {"quv://user@localhost/index.html", true},
      {"about:blank", true},
      {"about:blank#top", true},
      {"about:blank?x=1", true},
      {"quv://LOCALHOST/", false},  // the host of this scheme keeps its letter case
      {"quv://auth/verify?token=x", false},
      {"about:srcdoc", false},
      {"about:BLANK", false},
      {"http://localhost/", false},
      {"https://api.quv.example/", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<p>hi</p>", false},
      {"not a url", false},
  };
  for (const Case& check : cases) {
    log::Capture logs;
    EXPECT_EQ(navigation_guard(check.url), check.allowed) << check.url;
    EXPECT_EQ(logs.records().size(), check.allowed ? 0u : 1u) << check.url;
    EXPECT_EQ(logs.contains(log::Level::Warn, kCommandsUiLogTarget, "a webview tried to leave the app's pages; blocked"),
              !check.allowed);
  }
}

TEST(UiHostPlugin, ItsSetUpManagesTheHostAndTheRuntimeAndStartsTheLiveConnection) {
  CommandsApp app;
  RecordingLive live;
  UiHostOptions options;
  options.runtime = app.runtime;
  options.open_vault = [](std::string_view host) {
    EXPECT_EQ(host, "api.quv.example");
    return std::make_shared<host::MemoryVault>();
  };
  options.start_live = live.starter();
  app.builder.plugin(make_ui_host_plugin(std::move(options)));
  app.start();
  auto ui = app.handle().try_state<UiHost>();
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui->version, app.handle().context().package.version);
  EXPECT_EQ(ui->client->base_url().href(), std::string(kServiceUrl) + "/");
  EXPECT_TRUE(live.receiver->has_value());
  EXPECT_EQ(app.handle().try_state<sync::Runtime>(), app.runtime);
  EXPECT_EQ(ok_value(app.call("main", "session_status")), (Json{{"state", "signed_out"}, {"reason", nullptr}}));
}

}  // namespace
}  // namespace quv::app
