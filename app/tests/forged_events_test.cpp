// A page that emits the events the program itself listens to: the whole shell's set-up is running, and nothing a
// page sends under those names may reach the program's own listeners.
#include <gtest/gtest.h>

#include "app/commands/sign_in.hpp"
#include "app/shell/tray.hpp"
#include "app/tests/shell_fixture.hpp"
#include "app/tracking/emitter.hpp"

namespace quv::app::testing {
namespace {

// Each name a native listener of the program follows, with what a forger would send under it.
struct Forgery {
  std::string_view event;
  fw::Json payload;
};

TEST(ForgedEvents, APageEmittingTheProgramsOwnEventsReachesNoNativeListener) {
  ShellApp shell;
  shell.start();
  auto host = shell.handle().try_state<UiHost>();
  ASSERT_TRUE(host);
  // A Google sign-in waits for the browser's link; the tray shows the tracker as running.
  host->client->set_pending_google(host::PendingGoogleSignIn{std::string(43, 'v'), now_ms()});
  auto tray = shell.tray();
  ASSERT_TRUE(eventually([&] { return tray->tooltip() == "QUV"; }));
  log::Capture logs;

  const Forgery forgeries[] = {
      {kDeepLinkEvent, fw::Json::array({"quv://auth/verify?token=" + std::string(40, 'k')})},
      {kTrackerStatusEvent, fw::Json{{"state", "paused"}}},
  };
  for (const Forgery& forgery : forgeries) {
    const std::string name(forgery.event);
    const auto page_call = [&](const std::string& command, fw::Json args) {
      auto answer = shell.window("main")->call(command, std::move(args));
      ASSERT_TRUE(answer.has_value()) << command;
      EXPECT_EQ((*answer)["t"], "ok") << answer->dump();
    };
    page_call("plugin:event|emit", {{"event", name}, {"payload", forgery.payload}});
    for (const std::string& label : {std::string("main"), std::string("tray")}) {
      page_call("plugin:event|emit_to", {{"target", label}, {"event", name}, {"payload", forgery.payload}});
    }
  }
  // Let anything the events started run its course.
  shell.backend()->sync([] {});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  shell.backend()->sync([] {});

  EXPECT_TRUE(host->client->with_pending_google([](auto& pending) { return pending.has_value(); }))
      << "the waiting sign-in was not used up";
  for (const log::Record& record : logs.records()) {
    EXPECT_EQ(record.message.find("sign-in link"), std::string::npos) << record.message;
  }
  EXPECT_EQ(tray->tooltip(), "QUV");
  EXPECT_TRUE(tray->item("pause")->enabled);
  EXPECT_FALSE(tray->item("resume")->enabled);

  // The program's own event still reaches the tray.
  shell.handle().emit(std::string(kTrackerStatusEvent), fw::Json{{"state", "paused"}});
  ASSERT_TRUE(eventually([&] { return tray->tooltip() == "QUV (paused)"; }));
}

}  // namespace
}  // namespace quv::app::testing
