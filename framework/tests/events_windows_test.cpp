// Events between native code and pages, and windows by label on the headless backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/core.hpp"
#include "framework/tests/harness.hpp"

namespace quv::fw {
namespace {

using testing::error_value;
using testing::Harness;
using testing::ok_value;
using ::testing::ElementsAre;

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.start();
    main = harness.window("main");
    ASSERT_TRUE(harness.handle().create_window(*harness.handle().config().window("tray")));
    tray = harness.window("tray");
  }
  // Listener ids of a window's page that heard an event with this payload.
  std::vector<Json> heard(const std::shared_ptr<headless::HeadlessWindow>& window, const Json& payload) {
    std::vector<Json> ids;
    for (const Json& message : window->inbox()) {
      if (message["t"] == "ev" && message["payload"] == payload) ids.push_back(message["ids"]);
    }
    return ids;
  }
  // Waits until everything posted before has been handled by the main thread.
  void settle() { harness.backend->sync([] {}); }

  Harness harness;
  std::shared_ptr<headless::HeadlessWindow> main, tray;
};

TEST_F(EventsTest, DeliveryFollowsTheEventsTargetAndTheListenersTarget) {
  Json main_any = ok_value(main->call("plugin:event|listen", {{"event", "navigate"}}));
  Json tray_any = ok_value(tray->call("plugin:event|listen", {{"event", "navigate"}, {"target", "any"}}));
  Json tray_follows_main = ok_value(tray->call("plugin:event|listen", {{"event", "navigate"}, {"target", "main"}}));
  Json main_other = ok_value(main->call("plugin:event|listen", {{"event", "other"}}));
  std::vector<std::string> native;
  harness.handle().listen("navigate", [&](const Event& event) { native.push_back(event.target.value_or("*")); });

  AppHandle app = harness.handle();
  std::thread([&] {
    app.emit("navigate", 1);
    app.emit_to("main", "navigate", 2);
    app.emit_to("tray", "navigate", 3);
    app.emit_to("quick-log", "navigate", 4);
  }).join();
  settle();

  EXPECT_THAT(heard(main, 1), ElementsAre(Json::array({main_any})));
  EXPECT_THAT(heard(tray, 1), ElementsAre(Json::array({tray_any, tray_follows_main})));
  EXPECT_THAT(heard(main, 2), ElementsAre(Json::array({main_any})));
  EXPECT_THAT(heard(tray, 2), ElementsAre(Json::array({tray_follows_main})));
  EXPECT_TRUE(heard(main, 3).empty());
  EXPECT_THAT(heard(tray, 3), ElementsAre(Json::array({tray_any})));
  EXPECT_TRUE(heard(main, 4).empty());
  EXPECT_TRUE(heard(tray, 4).empty());
  EXPECT_THAT(native, ElementsAre("*", "main", "tray", "quick-log"));
}

TEST_F(EventsTest, UnlistenAndReloadEndDelivery) {
  Json id = ok_value(main->call("plugin:event|listen", {{"event", "tracker://status"}}));
  ok_value(tray->call("plugin:event|listen", {{"event", "tracker://status"}}));
  harness.handle().emit("tracker://status", "first");
  EXPECT_EQ(ok_value(main->call("plugin:event|unlisten", {{"event", "tracker://status"}, {"eventId", id}})), nullptr);
  tray->reload();
  harness.handle().emit("tracker://status", "second");
  settle();
  EXPECT_EQ(heard(main, "first").size(), 1u);
  EXPECT_EQ(heard(tray, "first").size(), 1u);
  EXPECT_TRUE(heard(main, "second").empty());
  EXPECT_TRUE(heard(tray, "second").empty());
}

// A page's events reach pages only: a native listener of the same name hears what the program emits, never what a
// page does, so a page cannot speak for the program.
TEST_F(EventsTest, PagesEmitToAllOrOneLabelAndBadNamesAreRefused) {
  std::vector<Json> native;
  harness.handle().listen("store://change", [&](const Event& event) { native.push_back(event.payload); });
  ok_value(main->call("plugin:event|listen", {{"event", "store://change"}}));
  ok_value(tray->call("plugin:event|listen", {{"event", "store://change"}}));
  ok_value(tray->call("plugin:event|emit", {{"event", "store://change"}, {"payload", "to all"}}));
  ok_value(tray->call("plugin:event|emit_to", {{"target", "main"}, {"event", "store://change"}, {"payload", "to main"}}));
  harness.handle().emit("store://change", "from the program");
  settle();
  EXPECT_EQ(heard(main, "to all").size(), 1u);
  EXPECT_EQ(heard(tray, "to all").size(), 1u);
  EXPECT_EQ(heard(main, "to main").size(), 1u);
  EXPECT_TRUE(heard(tray, "to main").empty());
  EXPECT_EQ(heard(main, "from the program").size(), 1u);
  EXPECT_THAT(native, ElementsAre("from the program"));
  EXPECT_THAT(error_value(main->call("plugin:event|listen", {{"event", "bad name!"}})).get<std::string>(),
              ::testing::StartsWith("invalid args `event` for command `plugin:event|listen`"));
}

// An event for a window whose page does not listen yet (a new window's, still loading) waits for that window's
// first listener: the latest of its name, once. A window that goes takes what was held for it along.
TEST_F(EventsTest, AnEventForAPageNotListeningYetWaitsForItsFirstListener) {
  AppHandle app = harness.handle();
  app.emit_to_when_heard("tray", "navigate", Json{{"path", "/a"}});
  std::thread([&] { app.emit_to_when_heard("tray", "navigate", Json{{"path", "/b"}}); }).join();
  settle();
  ok_value(main->call("plugin:event|listen", {{"event", "navigate"}}));
  Json id = ok_value(tray->call("plugin:event|listen", {{"event", "navigate"}}));
  settle();
  EXPECT_TRUE(heard(tray, Json{{"path", "/a"}}).empty()) << "only the latest is held";
  EXPECT_THAT(heard(tray, Json{{"path", "/b"}}), ElementsAre(Json::array({id})));
  EXPECT_TRUE(heard(main, Json{{"path", "/b"}}).empty()) << "another window's page, although it listens";

  // Heard at once while a page listens, and what was held is not heard again.
  app.emit_to_when_heard("tray", "navigate", Json{{"path", "/c"}});
  settle();
  EXPECT_THAT(heard(tray, Json{{"path", "/c"}}), ElementsAre(Json::array({id})));
  EXPECT_EQ(heard(tray, Json{{"path", "/b"}}).size(), 1u);

  // Held for a window that then goes (its page loading again, so not listening): the next window of its label does
  // not hear it.
  tray->reload();
  settle();
  app.emit_to_when_heard("tray", "navigate", Json{{"path", "/d"}});
  settle();
  harness.backend->sync([&] { (void)app.get_window("tray")->destroy(); });
  settle();
  ASSERT_TRUE(app.create_window(*app.config().window("tray")));
  auto again = harness.window("tray");
  ok_value(again->call("plugin:event|listen", {{"event", "navigate"}}));
  settle();
  EXPECT_TRUE(heard(again, Json{{"path", "/d"}}).empty());
}

TEST_F(EventsTest, FocusChangesReachTheHooksAndTheWindowsPage) {
  ok_value(main->call("plugin:event|listen", {{"event", "window://blur"}}));
  ok_value(tray->call("plugin:event|listen", {{"event", "window://focus"}}));
  ok_value(tray->call("plugin:event|listen", {{"event", "window://blur"}}));
  ASSERT_TRUE(main->focused());
  tray->user_focus(true);  // the system moves the focus: main loses it, tray gains it
  tray->user_focus(false);
  settle();
  auto events = [](const std::shared_ptr<headless::HeadlessWindow>& window) {
    std::vector<std::string> names;
    for (const Json& message : window->inbox()) {
      if (message["t"] == "ev") names.push_back(message["event"]);
    }
    return names;
  };
  EXPECT_THAT(events(main), ElementsAre("window://blur"));
  EXPECT_THAT(events(tray), ElementsAre("window://focus", "window://blur"));
}

TEST(Windows, CloseRequestsGoThroughTheHooks) {
  Harness harness;
  std::vector<std::string> seen;
  harness.builder.on_window_event([&](const Window& window, WindowEvent& event) {
    if (event.kind == WindowEventKind::CloseRequested) {
      seen.push_back("close " + window.label());
      if (window.label() == "main") {
        event.prevent_close();
        (void)window.hide();
      }
    } else if (event.kind == WindowEventKind::Destroyed) {
      seen.push_back("destroyed " + window.label());
    }
  });
  harness.start();
  AppHandle app = harness.handle();
  ASSERT_TRUE(app.create_window(testing::window_entry("quick-log", true, true, 608, 120)));
  harness.window("main")->user_close();
  harness.window("quick-log")->user_close();
  harness.backend->sync([] {});
  EXPECT_THAT(seen, ElementsAre("close main", "close quick-log", "destroyed quick-log"));
  EXPECT_TRUE(app.get_window("main"));
  EXPECT_FALSE(harness.window("main")->visible());
  EXPECT_FALSE(app.get_window("quick-log"));
  auto again = app.create_window(testing::window_entry("main", true, true, 10, 10));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window with label `main` already exists");
}

TEST(Windows, DestroyingAWindowSkipsTheCloseRequest) {
  Harness harness;
  std::vector<std::string> seen;
  harness.builder.on_window_event([&](const Window& window, WindowEvent& event) {
    if (event.kind == WindowEventKind::CloseRequested) {
      event.prevent_close();
      seen.push_back("close " + window.label());
    } else if (event.kind == WindowEventKind::Destroyed) {
      seen.push_back("destroyed " + window.label());
    }
  });
  harness.start();
  AppHandle app = harness.handle();
  auto tray = app.create_window(testing::window_entry("tray", true, true, 388, 480));
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->destroy());  // from this thread, not the main one
  harness.backend->sync([] {});
  EXPECT_THAT(seen, ElementsAre("destroyed tray"));
  EXPECT_FALSE(app.get_window("tray"));
  EXPECT_FALSE(harness.window("tray"));
  EXPECT_EQ(tray->destroy().error().message, "window not found: tray");
}

TEST(Windows, OperationsFromAnyThreadWithScaledSizes) {
  Harness harness;
  harness.backend->set_monitors({Monitor{"left", Rect{{0, 0}, {2880, 1800}}, Rect{{0, 32}, {2880, 1768}}, 1.5},
                                 Monitor{"right", Rect{{2880, 0}, {1920, 1080}}, Rect{{2880, 0}, {1920, 1080}}, 1.0}});
  harness.backend->set_cursor(PhysicalPosition{3000, 500});
  harness.start();
  AppHandle app = harness.handle();
  std::thread([&] {
    Window main = *app.get_window("main");
    EXPECT_EQ(*main.inner_size(), (PhysicalSize{1650, 1080}));
    EXPECT_TRUE(main.set_size(LogicalSize{100, 100}));  // held at the minimum of 800 × 560
    EXPECT_EQ(*main.scale_factor(), 1.5);
    EXPECT_EQ(main.current_monitor()->name, "left");
    EXPECT_TRUE(main.hide());
    EXPECT_FALSE(*main.is_visible());
    harness.window("main")->set_minimized(true);
    EXPECT_TRUE(main.unminimize());
    EXPECT_TRUE(main.show());
    EXPECT_TRUE(main.set_focus());
    EXPECT_TRUE(*main.is_visible());
    EXPECT_TRUE(*main.is_focused());
    EXPECT_FALSE(*main.is_minimized());
    EXPECT_TRUE(main.set_position(PhysicalPosition{3000, 100}));
    EXPECT_EQ(main.current_monitor()->name, "right");
    EXPECT_EQ(app.monitors().size(), 2u);
    EXPECT_EQ(app.primary_monitor()->name, "left");
    EXPECT_EQ(*app.cursor_position(), (PhysicalPosition{3000, 500}));
  }).join();
  EXPECT_EQ(*harness.window("main")->inner_size(), (PhysicalSize{1200, 840}));
  auto missing = Window(app.core(), "capture").show();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "window not found: capture");
}

TEST(Windows, NavigationStaysOnOurOrigin) {
  Harness harness;
  harness.start();
  Window main = *harness.handle().get_window("main");
  EXPECT_TRUE(main.navigate("/settings/devices"));
  harness.backend->sync([] {});
  EXPECT_EQ(harness.window("main")->url(), "quv://localhost/settings/devices");
  auto refused = harness.handle().core()->on_main<Result<>>([&] { return main.navigate("https://evil.example/"); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(harness.window("main")->url(), "quv://localhost/settings/devices");
}

}  // namespace
}  // namespace quv::fw
