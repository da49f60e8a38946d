// The interface's windows on request: window kinds, the app path rule, showing the main window at a path and the
// small windows by kind, the tray popup over the icon, its click and focus handling.
#include <gtest/gtest.h>

#include "app/commands/tray_popup.hpp"
#include "app/commands/ui_host.hpp"
#include "app/commands/windows.hpp"
#include "app/tests/commands_fixture.hpp"

namespace quv::app {
namespace {

using namespace testing;

Json unavailable() {
  return Json{{"code", nullptr}, {"kind", "unavailable"}, {"message", "The window couldn't be shown."}, {"status", nullptr}};
}

TEST(Windows, KindsAndLabels) {
  for (WindowKind kind : kWindowKinds) {
    EXPECT_EQ(window_kind_from_label(window_label(kind)), kind);
    EXPECT_EQ(window_kind_from_name(window_kind_name(kind)), kind);
  }
  EXPECT_EQ(window_label(WindowKind::QuickLog), "quick-log");
  EXPECT_EQ(window_kind_name(WindowKind::QuickLog), "quick_log");
  for (const char* other : {"Main", "quick_log", "tray ", "", "settings"}) {
    EXPECT_FALSE(window_kind_from_label(other)) << other;
  }
  EXPECT_FALSE(window_kind_from_name("quick-log"));
  EXPECT_FALSE(window_kind_from_name("TRAY"));
}

TEST(Windows, TheAppPathRule) {
  for (const std::string& path : {std::string("/"), std::string("/settings/devices"), std::string(256, '/').replace(1, 255, std::string(255, 'a')),
                                  std::string("/day?date=2026-03-01&view=list_2"), std::string("/a.b/c-d_e")}) {
    EXPECT_TRUE(is_app_path(path)) << path;
  }
  for (const std::string& path : {std::string(""), std::string("settings"), std::string("//evil.example"),
                                  std::string("/a..b"), std::string("/../x"), "/" + std::string(256, 'a'),
                                  std::string("/a b"), std::string("/a%20b"), std::string("/a#b"), std::string("/a:b"),
                                  std::string("/caf\xC3\xA9"), std::string("/a\\b")}) {
    EXPECT_FALSE(is_app_path(path)) << path;
  }
}

TEST(Windows, TheTrayPopupSitsCentredOverTheIconAndInsideItsMonitor) {
  const std::vector<fw::Monitor> monitors = {
      fw::Monitor{"left", fw::Rect{{0, 0}, {1920, 1080}}, fw::Rect{{0, 0}, {1920, 1040}}, 1.0},
      fw::Monitor{"right", fw::Rect{{1920, 0}, {1920, 1080}}, fw::Rect{{1920, 0}, {1920, 1040}}, 1.0}};
  const fw::PhysicalSize popup{388, 480};
  struct Case {
    fw::Rect tray;
    fw::PhysicalPosition expected;
  };
  for (const Case& check : std::vector<Case>{
           {{{1000, 1044}, {24, 24}}, {1000 + 12 - 194, 1044 - 480}},  // a panel at the bottom: above the icon
           {{{1000, 0}, {25, 25}}, {1000 + 12 - 194, 25}},             // a panel at the top: below the icon
           {{{1900, 1044}, {24, 24}}, {1920 - 388, 564}},              // near the right edge of the left monitor
           {{{3830, 1044}, {24, 24}}, {3840 - 388, 564}},              // ... and of the right one
           {{{5, 1044}, {24, 24}}, {0, 564}},                          // near the left edge
           {{{5000, 1044}, {24, 24}}, {5000 + 12 - 194, 564}},         // on no monitor: not clamped
       }) {
    EXPECT_EQ(tray_centre_position(popup, check.tray, monitors), check.expected)
        << check.tray.position.x << "," << check.tray.position.y;
  }
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.backend->set_monitors({fw::Monitor{"only", fw::Rect{{0, 0}, {1920, 1080}}, fw::Rect{{0, 0}, {1920, 1040}}, 1.0}});
    ui = make_ui_host(*app.runtime, kTestBaseUrl, nullptr, clock);
    app.builder.manage_shared(ui);
    // What the interface host's plugin does with the windows' focus.
    app.builder.on_window_event([](const fw::Window& window, fw::WindowEvent& event) {
      ui_window_event(window.app(), window, event);
    });
    app.builder.manage(SmallWindowOpeners{[this](const fw::AppHandle&) { ++quick_log_opened; },
                                          [this](const fw::AppHandle&) { ++capture_opened; },
                                          [this](const fw::AppHandle& handle) {
                                            if (!handle.get_window("meeting")) {
                                              fw::WindowConfig meeting;
                                              meeting.label = "meeting";
                                              meeting.visible = false;
                                              (void)handle.create_window(meeting);
                                            }
                                          }});
    app.start();
    listen(*app.window("main"), "navigate");
  }

  Json show(Json args, const std::string& from = "main") { return app.call(from, "window_show", std::move(args)); }
  fw::headless::HeadlessWindow& main() { return *app.backend->window("main"); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(T0);
  std::shared_ptr<UiHost> ui;
  std::atomic<int> quick_log_opened{0};
  std::atomic<int> capture_opened{0};
  CommandsApp app;
};

TEST_F(WindowsTest, TheMainWindowComesForwardAndGoesToThePathAsked) {
  main().set_minimized(true);
  ASSERT_TRUE(main().hide());
  EXPECT_EQ(ok_value(show({{"window", "main"}})), nullptr);
  app.backend->sync([] {});
  EXPECT_TRUE(main().visible());
  EXPECT_FALSE(main().minimized());
  EXPECT_TRUE(main().focused());
  EXPECT_TRUE(heard(main(), "navigate").empty());

  EXPECT_EQ(ok_value(show({{"window", "main"}, {"path", "/settings/devices"}}, "tray")), nullptr);
  ASSERT_TRUE(wait_heard(main(), "navigate"));
  EXPECT_EQ(heard(main(), "navigate"), (std::vector<Json>{Json{{"path", "/settings/devices"}}}));

  EXPECT_EQ(error_value(show({{"window", "main"}, {"path", "settings"}})),
            (Json{{"code", nullptr}, {"kind", "bad_request"}, {"message", "That isn't an app path."}, {"status", nullptr}}));
  EXPECT_EQ(heard(main(), "navigate").size(), 1u);
  main().fail_next("show", "the display went away");
  EXPECT_EQ(error_value(show({{"window", "main"}, {"path", "/"}})), unavailable());
}

TEST_F(WindowsTest, TheTrayPopupIsBuiltPlacedShownAndAlwaysSentToItsOwnPage) {
  // A refused path is refused for the popup too, although it goes unused.
  EXPECT_EQ(error_value(show({{"window", "tray"}, {"path", "//x"}}))["kind"], "bad_request");
  EXPECT_FALSE(app.backend->window("tray"));

  // Before any tray event the popup is shown where it is.
  EXPECT_EQ(ok_value(show({{"window", "tray"}, {"path", "/settings"}})), nullptr);
  auto tray = app.backend->window("tray");
  ASSERT_TRUE(tray);
  app.backend->sync([] {});
  EXPECT_TRUE(tray->visible());
  EXPECT_TRUE(tray->focused());

  // The new popup's page, once it listens, hears the "/tray" of the showing that built it.
  listen(*tray, "navigate");
  ASSERT_TRUE(wait_heard(*tray, "navigate"));
  EXPECT_EQ(heard(*tray, "navigate"), (std::vector<Json>{Json{{"path", "/tray"}}}));

  // Over the icon once the tray has said where it is.
  tray_icon_clicked(app.handle(), TrayIconEvent{TrayIconEvent::Kind::Move, {}, {}, 1000.7, 1044.2, 24.9, 24.0, true});
  EXPECT_EQ(ok_value(show({{"window", "tray"}})), nullptr);
  ASSERT_TRUE(wait_heard(*tray, "navigate", 2));
  EXPECT_EQ(heard(*tray, "navigate"), (std::vector<Json>{Json{{"path", "/tray"}}, Json{{"path", "/tray"}}}));
  auto position = fw::Window(app.handle().core(), "tray").outer_position();
  ASSERT_TRUE(position);
  EXPECT_EQ(*position, (fw::PhysicalPosition{1000 + 12 - 194, 1044 - 480}));
}

TEST_F(WindowsTest, TheOtherSmallWindowsComeFromTheirOpeners) {
  EXPECT_EQ(ok_value(show({{"window", "quick_log"}})), nullptr);
  EXPECT_EQ(quick_log_opened.load(), 1);
  // The capture window exists only once its opener built it; no configuration entry builds it here.
  EXPECT_EQ(error_value(show({{"window", "capture"}})), unavailable());
  EXPECT_EQ(capture_opened.load(), 0);
  app.window("capture");
  EXPECT_EQ(ok_value(show({{"window", "capture"}})), nullptr);
  EXPECT_EQ(capture_opened.load(), 1);
}

TEST_F(WindowsTest, TheMeetingWindowHearsOfItsSettingsBeforeItIsShown) {
  // Without the window (its set-up failed) the request fails.
  EXPECT_EQ(error_value(show({{"window", "meeting"}})), unavailable());
  app.window("meeting");
  listen(*app.backend->window("meeting"), "meeting://settings");
  EXPECT_EQ(ok_value(show({{"window", "meeting"}})), nullptr);
  auto meeting = app.backend->window("meeting");
  ASSERT_TRUE(wait_heard(*meeting, "meeting://settings"));
  EXPECT_EQ(heard(*meeting, "meeting://settings"), std::vector<Json>{nullptr});
  app.backend->sync([] {});
  EXPECT_TRUE(meeting->visible());
  // A failure to show it afterwards is not reported.
  meeting->fail_next("show", "no");
  EXPECT_EQ(ok_value(show({{"window", "meeting"}})), nullptr);
}

class TrayClickTest : public WindowsTest {
 protected:
  void click() {
    tray_icon_clicked(app.handle(), TrayIconEvent{TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left,
                                                  TrayIconEvent::State::Up, 1000, 1044, 24, 24, true});
    app.backend->sync([] {});
  }
  bool popup_visible() {
    auto tray = app.backend->window("tray");
    return tray && tray->visible();
  }
  // The popup loses the focus to the click on the icon: the focus handler hides it.
  void focus_leaves_popup() {
    app.backend->window("tray")->user_focus(false);
    app.backend->sync([] {});
  }
};

TEST_F(TrayClickTest, SignedOutAClickShowsTheMainWindow) {
  ASSERT_TRUE(main().hide());
  click();
  EXPECT_TRUE(main().visible());
  EXPECT_FALSE(app.backend->window("tray"));
}

TEST_F(TrayClickTest, SignedInAClickTogglesThePopup) {
  ui->signed_in = true;
  click();
  ASSERT_TRUE(popup_visible());
  // The press takes the focus from the popup, which hides; the release then finds it hidden just now.
  clock->advance_ms(120);
  focus_leaves_popup();
  EXPECT_FALSE(popup_visible());
  clock->advance_ms(179);
  click();
  EXPECT_FALSE(popup_visible());
  // That click took the hide time: the next one shows it at once.
  click();
  EXPECT_TRUE(popup_visible());

  // 300 ms after hiding itself the popup opens again; at 299 ms it does not.
  focus_leaves_popup();
  clock->advance_ms(299);
  click();
  EXPECT_FALSE(popup_visible());
  click();
  focus_leaves_popup();
  clock->advance_ms(300);
  click();
  EXPECT_TRUE(popup_visible());

  // A visible popup that is not focused is hidden by a click, and its hide time is kept.
  click();
  EXPECT_FALSE(popup_visible());
  EXPECT_FALSE(ui->tray_hidden_at_ms.has_value());

  // A hide time in the future (the clock was set back) counts as long past.
  focus_leaves_popup();
  ui->tray_hidden_at_ms = clock->now_ms() + 60'000;
  click();
  EXPECT_TRUE(popup_visible());
}

TEST_F(TrayClickTest, OnlyTheReleaseOfALeftClickActsAndADoubleClickRecordsNothing) {
  ui->signed_in = true;
  auto* positioner = app.handle().plugin<fw::PositionerPlugin>("positioner");
  ASSERT_TRUE(positioner);
  using Event = TrayIconEvent;
  tray_icon_clicked(app.handle(), Event{Event::Kind::DoubleClick, Event::Button::Left, Event::State::Up, 1, 2, 3, 4, true});
  EXPECT_FALSE(positioner->tray_rect());
  for (const Event& event : {Event{Event::Kind::Click, Event::Button::Right, Event::State::Up, 10, 20, 24, 24, true},
                             Event{Event::Kind::Click, Event::Button::Middle, Event::State::Up, 10, 20, 24, 24, true},
                             Event{Event::Kind::Click, Event::Button::Left, Event::State::Down, 10, 20, 24, 24, true},
                             Event{Event::Kind::Enter, {}, {}, 10, 20, 24, 24, true},
                             Event{Event::Kind::Leave, {}, {}, 10, 20, 24, 24, true}}) {
    tray_icon_clicked(app.handle(), event);
  }
  app.backend->sync([] {});
  EXPECT_FALSE(app.backend->window("tray"));
  EXPECT_EQ(positioner->tray_rect(), (fw::Rect{{10, 20}, {24, 24}}));
}

TEST_F(TrayClickTest, FocusHandlingOfTheSmallWindowsAndTheMainWindow) {
  std::vector<LiveCommand> sent;
  auto [sender, receiver] = sync::make_channel<LiveCommand>();
  ui->live = LiveClient{sender, ui->live.hook_slot};
  auto taken = [&receiver = receiver] {
    std::vector<LiveCommand> out;
    while (auto command = receiver.try_recv()) out.push_back(*command);
    return out;
  };
  // The main window gaining the focus wakes the live connection, signed in or not; losing it does nothing.
  main().user_focus(false);
  main().user_focus(true);
  app.backend->sync([] {});
  EXPECT_EQ(taken(), std::vector<LiveCommand>{LiveCommand::Wake});

  // The quick-log window hides when it loses the focus while visible, and is left alone when already hidden.
  fw::WindowConfig quick_log;
  quick_log.label = "quick-log";
  ASSERT_TRUE(app.handle().create_window(quick_log));
  auto window = app.backend->window("quick-log");
  window->user_focus(true);
  window->user_focus(false);
  app.backend->sync([] {});
  EXPECT_FALSE(window->visible());
  window->fail_next("hide", "must not be asked");
  window->user_focus(false);
  app.backend->sync([] {});
  EXPECT_FALSE(ui->tray_hidden_at_ms.has_value());  // only the tray popup keeps a hide time
  EXPECT_TRUE(taken().empty());
}

}  // namespace
}  // namespace quv::app
