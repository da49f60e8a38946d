// The interface host's live connection against the stand-in service: its state and messages reach the windows
// through the framework, and each message the installed hook.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/commands/live_connection.hpp"
#include "app/tests/commands_fixture.hpp"
#include "framework/tests/harness.hpp"
#include "quv-host/net/sign_in.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app {
namespace {

using namespace std::chrono_literals;

TEST(LiveConnection, StateAndMessagesReachTheWindowsAndTheHook) {
  std::mutex mutex;
  std::condition_variable heard;
  std::vector<std::string> windows;  // "event payload", as the windows receive them
  std::vector<std::string> hooked;
  quv::testing::StandIn service;
  auto runtime = std::make_shared<sync::Runtime>();
  auto client = *host::ServiceClient::create("1.1.1", service.base_url(), std::make_shared<quv::test::FakeVault>(),
                                             *runtime);
  // The account that starts empty: nothing of it runs, so the clock moving it sends no message of its own.
  ASSERT_TRUE(quv::test::block_on(*runtime, host::verify_with(client, host::VerifyCode{"new@quv.example", "135790"})));

  fw::testing::Harness harness;
  fw::Context context;
  context.config.identifier = "com.example.live-connection-test";
  harness.start(std::move(context));
  fw::AppHandle handle = harness.handle();

  for (const std::string event : {"live://state", "live://message"}) {
    handle.listen(event, [&, event](const fw::Event& received) {
      std::lock_guard lock(mutex);
      windows.push_back(event + " " + json::to_text(received.payload));
      heard.notify_all();
    });
  }

  LiveClient live;
  ASSERT_TRUE(live.set_message_hook([&](std::string_view message) {
    std::lock_guard lock(mutex);
    hooked.emplace_back(message);
    heard.notify_all();
  }));
  auto [commands, receiver] = sync::make_channel<LiveCommand>();
  live.commands = std::move(commands);
  live_connection_starter(runtime)(handle, client, std::move(receiver), live.hook_slot, 1);
  live.send(LiveCommand::Start);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(heard.wait_for(lock, 10s, [&] { return windows.size() >= 3 && !hooked.empty(); }));
    EXPECT_EQ(windows[0], R"(live://state {"resync":false,"state":"connecting"})");
    EXPECT_EQ(windows[1], R"(live://state {"resync":false,"state":"live"})");
    EXPECT_TRUE(windows[2].starts_with(R"(live://message {"server_time":")")) << windows[2];
    EXPECT_EQ("live://message " + hooked[0], windows[2]);
  }

  live.send(LiveCommand::StopIfRunning);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(heard.wait_for(lock, 10s, [&] { return windows.size() >= 4; }));
    EXPECT_EQ(windows[3], R"(live://state {"resync":false,"state":"idle"})");
  }
  live = LiveClient{};  // the supervisor ends with its last command sender
  harness.stop();
  runtime->shutdown();
}

// The program's own wiring: the interface host starts the feed when the page signs in, every open window follows
// its state and messages, and signing out from the page ends it.
TEST(LiveConnection, TheInterfaceHostRunsTheFeedWhileThePageIsSignedIn) {
  using namespace testing;
  quv::testing::StandIn service;
  CommandsApp app;
  UiHostOptions options;
  options.runtime = app.runtime;
  options.base_url = service.base_url() + "/";
  options.open_vault = [](std::string_view) { return std::make_shared<quv::test::FakeVault>(); };
  options.start_live = live_connection_starter(app.runtime);
  app.builder.plugin(make_ui_host_plugin(std::move(options)));
  app.start();
  const std::vector<std::string> labels = {"main", "meeting"};
  for (const std::string& label : labels) {
    listen(*app.window(label), "live://state");
    listen(*app.window(label), "live://message");
  }
  std::mutex mutex;
  std::condition_variable hook_called;
  std::vector<std::string> hooked;
  auto ui = app.handle().try_state<UiHost>();
  ASSERT_TRUE(ui);
  ASSERT_TRUE(ui->live.set_message_hook([&](std::string_view message) {
    std::lock_guard lock(mutex);
    hooked.emplace_back(message);
    hook_called.notify_all();
  }));

  const auto state = [](const char* name) { return Json{{"state", name}, {"resync", false}}; };
  ASSERT_EQ(ok_value(app.call("main", "sign_in_code", {{"email", "new@quv.example"}, {"code", "135790"}}))["state"],
            "signed_in");
  for (const std::string& label : labels) {
    ASSERT_TRUE(wait_heard(*app.window(label), "live://state", 2)) << label;
    EXPECT_EQ(heard(*app.window(label), "live://state"), (std::vector<Json>{state("connecting"), state("live")}))
        << label;
  }
  const Json nudge = service.control("POST", "/nudges", R"({"email":"new@quv.example"})").json()["nudge"];
  for (const std::string& label : labels) {
    ASSERT_TRUE(wait_heard(*app.window(label), "live://message", 2)) << label;
    const std::vector<Json> messages = heard(*app.window(label), "live://message");
    EXPECT_EQ(messages[0]["type"], "hello") << label;
    EXPECT_EQ(messages[1], (Json{{"nudge", nudge}, {"type", "nudge"}})) << label;
  }
  {
    // The hook is called after the windows were given the message.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(hook_called.wait_for(lock, 10s, [&] { return hooked.size() >= 2; }));
    EXPECT_EQ(hooked.size(), 2u);
    EXPECT_EQ(*json::parse(hooked[1]), (Json{{"nudge", nudge}, {"type", "nudge"}}));
  }

  EXPECT_EQ(ok_value(app.call("main", "sign_out"))["state"], "signed_out");
  for (const std::string& label : labels) {
    ASSERT_TRUE(wait_heard(*app.window(label), "live://state", 3)) << label;
    EXPECT_EQ(heard(*app.window(label), "live://state").back(), state("idle")) << label;
  }
  // The socket was told to close; the service lets go of it once the close frame is through.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!service.control("GET", "/live/connections").json()["connections"].empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(service.control("GET", "/live/connections").json()["connections"].empty());
}

}  // namespace
}  // namespace quv::app
