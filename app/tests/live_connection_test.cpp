// The interface host's live connection against the stand-in service: its state and messages reach the windows
// through the framework, and each message the installed hook.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/commands/live_connection.hpp"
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
  ASSERT_TRUE(quv::test::block_on(*runtime, host::verify_with(client, host::VerifyCode{"demo@quv.example", "246810"})));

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

}  // namespace
}  // namespace quv::app
