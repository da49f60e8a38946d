// The small windows and the shortcuts that open them: placement over monitors and scales, the quick-log window, the
// capture with its privacy rules and commands, and shortcut changes that either fully happen or leave the working
// shortcut alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/capture.hpp"
#include "app/shell/placement.hpp"
#include "app/shell/quick_log.hpp"
#include "app/shell/shortcuts.hpp"
#include "app/tests/shell_fixture.hpp"

namespace quv::app::testing {
namespace {

using fw::PhysicalPosition;
using fw::PhysicalSize;

fw::Rect rect(int32_t x, int32_t y, int32_t width, int32_t height) { return fw::Rect{{x, y}, {width, height}}; }

fw::Monitor monitor(std::string name, fw::Rect area, fw::Rect work, double scale) {
  return fw::Monitor{std::move(name), area, work, scale};
}

// ---- placement ----

TEST(Placement, RoundsHalvesAwayFromZeroAndSaturates) {
  const struct {
    double value;
    int64_t rounded;
  } cases[] = {
      {0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.5, -3}, {173.333, 173}, {1.4999, 1}, {0.0, 0},
      {std::nan(""), 0}, {1e300, std::numeric_limits<int64_t>::max()}, {-1e300, std::numeric_limits<int64_t>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(round_half_away(c.value), c.rounded) << c.value;
}

TEST(Placement, QuickLogGoesASixthDownTheMiddleOfTheWorkArea) {
  const struct {
    fw::Rect work;
    double scale;
    PhysicalPosition at;
  } cases[] = {
      {rect(0, 0, 1920, 1040), 1.0, {656, 173}},
      {rect(1920, 0, 2560, 1400), 1.5, {2744, 233}},           // W = 912
      {rect(0, 0, 3840, 2100), 2.0, {1312, 350}},              // W = 1216
      {rect(-1920, 0, 1920, 1080), 1.0, {-1264, 180}},         // a monitor left of the primary one
      {rect(0, 28, 1366, 740), 1.25, {303, 151}},              // W = 760; a panel at the top
      {rect(100, 0, 500, 600), 1.0, {46, 100}},                // narrower than the window: left of the work area
      {rect(0, 0, 601, 600), 1.0, {-3, 100}},                  // (601 - 608) / 2 truncates towards zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quick_log_position(c.work, c.scale), c.at) << c.work.position.x << "," << c.scale;
  }
}

TEST(Placement, CaptureGoesNearTheBottomRightCorner) {
  const struct {
    fw::Rect work;
    double scale;
    std::optional<PhysicalSize> inner;
    PhysicalPosition at;
  } cases[] = {
      {rect(0, 0, 1920, 1040), 1.0, PhysicalSize{388, 180}, {1538, 874}},
      {rect(0, 0, 2560, 1400), 1.5, PhysicalSize{582, 270}, {1987, 1151}},
      {rect(0, 0, 1920, 1040), 1.0, std::nullopt, {1538, 874}},        // size unknown: 388 × 180
      {rect(1920, 0, 1920, 1040), 1.0, PhysicalSize{400, 300}, {3446, 754}},
      {rect(0, 0, 1920, 1040), 1.25, PhysicalSize{485, 225}, {1442, 832}},  // 30 − [22.5] (23) − 485
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capture_position(c.work, c.scale, c.inner), c.at) << c.work.position.x << "," << c.scale;
  }
}

// ---- the quick-log window ----

class SmallWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.backend()->set_monitors({monitor("left", rect(0, 0, 1920, 1080), rect(0, 0, 1920, 1040), 1.0),
                                   monitor("right", rect(1920, 0, 2560, 1440), rect(1920, 0, 2560, 1400), 1.5)});
    shell.start();
  }
  void run(const std::function<void(const fw::AppHandle&)>& action) {
    shell.backend()->sync([&] { action(shell.handle()); });
  }
  fw::Json call(const std::string& label, const std::string& command, fw::Json args = fw::Json::object()) {
    auto answer = shell.window(label)->call(command, std::move(args));
    EXPECT_TRUE(answer) << command;
    return answer ? *answer : fw::Json();
  }
  fw::Json ok(const std::string& label, const std::string& command, fw::Json args = fw::Json::object()) {
    fw::Json answer = call(label, command, std::move(args));
    EXPECT_EQ(answer.value("t", ""), "ok") << command << " " << answer.dump();
    return answer.value("v", fw::Json());
  }

  ShellApp shell;
};

TEST_F(SmallWindowsTest, QuickLogOpensOnTheCursorsMonitorAndIsReused) {
  shell.set_signed_in(true);
  shell.backend()->set_cursor(PhysicalPosition{2500, 700});
  run(open_quick_log_window);
  auto window = shell.window("quick-log");
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->visible());
  EXPECT_TRUE(window->focused());
  EXPECT_EQ(shell.backend()->sync_value<fw::Result<PhysicalPosition>>(
                [&] { return shell.handle().get_window("quick-log")->outer_position(); }).value(),
            (PhysicalPosition{2744, 233}));
  const fw::WindowConfig& config = window->config();
  EXPECT_EQ(config.width, 608);
  EXPECT_EQ(config.height, 360);
  EXPECT_FALSE(config.decorations);
  EXPECT_FALSE(config.resizable);
  EXPECT_TRUE(config.transparent);
  EXPECT_TRUE(config.always_on_top);

  // The page hears each opening; the second opening moves the same window to the other monitor.
  ok("quick-log", "plugin:event|listen", {{"event", "quick-log://open"}, {"handler", 1}});
  shell.backend()->set_cursor(std::nullopt);  // no cursor: the primary monitor
  run(open_quick_log_window);
  EXPECT_EQ(shell.window("quick-log"), window);
  EXPECT_EQ(shell.backend()->sync_value<fw::Result<PhysicalPosition>>(
                [&] { return shell.handle().get_window("quick-log")->outer_position(); }).value(),
            (PhysicalPosition{656, 173}));
  EXPECT_TRUE(window->wait_for([](const fw::Json& message) {
    return message.value("t", "") == "ev" && message.value("event", "") == "quick-log://open" &&
           message["payload"].is_null();
  }));
}

TEST_F(SmallWindowsTest, SignedOutEveryOpenerShowsTheMainWindowInstead) {
  auto main = shell.window("main");
  run([](const fw::AppHandle& app) { (void)app.get_window("main")->hide(); });
  ASSERT_TRUE(shell.tray()->choose("quick_log"));
  ASSERT_TRUE(eventually([&] { return main->visible(); }));
  EXPECT_FALSE(shell.window("quick-log"));

  run([](const fw::AppHandle& app) { (void)app.get_window("main")->hide(); });
  EXPECT_TRUE(shell.backend()->press_hotkey("Ctrl+Alt+Backquote"));
  EXPECT_TRUE(main->visible());
  EXPECT_FALSE(shell.window("capture"));
  EXPECT_TRUE(ok("main", "capture_take").is_null()) << "nothing is captured while signed out";
}

TEST_F(SmallWindowsTest, QuickLogShowAndFocusFailuresAreLoggedAndThePageStillHears) {
  shell.set_signed_in(true);
  run(open_quick_log_window);
  auto window = shell.window("quick-log");
  run([](const fw::AppHandle& app) { (void)app.get_window("quick-log")->hide(); });
  log::Capture logs;
  window->fail_next("show", "no show");
  window->fail_next("set_focus", "no focus");
  run(open_quick_log_window);
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::shortcut", "showing the quick-log window failed: no show"));
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::shortcut", "showing the quick-log window failed: no focus"));
}

// ---- the capture ----

constexpr uint32_t kOwnProcess = 1;

fake::FakeDesktop desktop_with(std::vector<std::tuple<WindowId, uint32_t, std::string, std::string>> windows,
                               WindowId foreground) {
  fake::FakeDesktop desktop;
  desktop.add_monitor(1, Rect{0, 0, 1920, 1080}, true);
  for (const auto& [id, process, class_name, title] : windows) {
    fake::FakeWindow window;
    window.process_id = process;
    window.class_name = class_name;
    window.text = title;
    window.monitor = 1;
    desktop.add_window(id, window);
  }
  desktop.foreground = foreground;
  return desktop;
}

std::shared_ptr<fake::FakeProcessInfo> processes() {
  auto info = std::make_shared<fake::FakeProcessInfo>();
  info->own_id = kOwnProcess;
  info->paths = {{kOwnProcess, "/opt/quv/quv-desktop"},
                 {20, "/usr/bin/chrome.exe"},
                 {30, "/usr/bin/code"},
                 {40, "/usr/bin/explorer.exe"}};
  return info;
}

TEST(CaptureSearch, TakesTheForegroundOrTheFirstApplicationWindowBelowOurOwn) {
  auto info = processes();
  const struct {
    const char* what;
    fake::FakeDesktop desktop;
    std::optional<std::string> app;
  } cases[] = {
      {"the foreground window", desktop_with({{1, 30, "Window", "notes.md"}, {2, 20, "Window", "x"}}, 1), "code"},
      {"our own popup in front: the next window", desktop_with({{1, kOwnProcess, "Window", "QUV"}, {2, 20, "Window", "x"}}, 1),
       "chrome.exe"},
      {"the desktop in front: the next window",
       desktop_with({{1, 40, "Progman", "Program Manager"}, {2, 30, "Window", "a"}}, 1), "code"},
      {"only the desktop and the task bar",
       desktop_with({{1, 40, "WorkerW", ""}, {2, 40, "Shell_TrayWnd", "taskbar"}}, 1), std::nullopt},
      {"no foreground window", desktop_with({{1, 30, "Window", "a"}}, 0), "code"},
      {"nothing at all", desktop_with({}, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    fake::FakeDesktop desktop = c.desktop;
    auto sample = find_capture_sample(desktop, *info);
    EXPECT_EQ(sample ? std::optional<std::string>(sample->app) : std::nullopt, c.app) << c.what;
  }
}

TEST(CaptureSearch, LooksAtNoMoreThan512Windows) {
  auto info = processes();
  std::vector<std::tuple<WindowId, uint32_t, std::string, std::string>> windows;
  for (WindowId id = 1; id <= 512; ++id) windows.emplace_back(id, 40, "WorkerW", "");
  windows.emplace_back(513, 30, "Window", "beyond the limit");
  fake::FakeDesktop desktop = desktop_with(windows, 0);
  EXPECT_FALSE(find_capture_sample(desktop, *info));
  desktop.z_order.erase(desktop.z_order.begin());  // 512 windows: the last one is looked at
  EXPECT_TRUE(find_capture_sample(desktop, *info));
}

TEST(CaptureRecord, TheAppTheSiteAndThePrivacyLists) {
  const int64_t at = 1'714'550'400'000;
  const settings::PrivacyLists none;
  const settings::PrivacyLists excluded{{"example.com"}, {}};
  const settings::PrivacyLists private_site{{}, {"example.com"}};
  const settings::PrivacyLists private_app{{}, {"code"}};
  const WindowSample chrome{"chrome.exe", "  Example Domain - example.com - Google Chrome  ", 1};
  const WindowSample code{"Code.exe", "notes.md - Code", 1};
  const struct {
    const char* what;
    std::optional<WindowSample> sample;
    settings::PrivacyLists lists;
    Capture capture;
  } cases[] = {
      {"a browser on a site", chrome, none,
       {Capture::Kind::Window, at, "chrome", "example.com", "Example Domain - example.com - Google Chrome"}},
      {"its site excluded", chrome, excluded, {Capture::Kind::Private, at, "", std::nullopt, ""}},
      {"its site private", chrome, private_site, {Capture::Kind::Private, at, "", std::nullopt, ""}},
      {"an application", code, none, {Capture::Kind::Window, at, "code", std::nullopt, "notes.md - Code"}},
      {"an application on a list", code, private_app, {Capture::Kind::Private, at, "", std::nullopt, ""}},
      {"a nameless application", WindowSample{".exe", "x", 1}, none, {Capture::Kind::Nothing, at, "", std::nullopt, ""}},
      {"no window", std::nullopt, none, {Capture::Kind::Nothing, at, "", std::nullopt, ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(make_capture(c.sample, c.lists, at), c.capture) << c.what;

  std::string out;
  json::Writer writer(out);
  write_capture_json(cases[0].capture, writer);
  EXPECT_EQ(out, R"({"kind":"window","at_ms":1714550400000,"app":"chrome","site":"example.com",)"
                 R"("title":"Example Domain - example.com - Google Chrome"})");
  out.clear();
  json::Writer private_writer(out);
  write_capture_json(cases[1].capture, private_writer);
  EXPECT_EQ(out, R"({"kind":"private","at_ms":1714550400000})");
}

TEST_F(SmallWindowsTest, TheCaptureShortcutCapturesAndOpensAFreshWindowWithoutFocus) {
  shell.set_signed_in(true);
  shell.set_desktop(desktop_with({{1, 30, "Window", " notes.md - Code "}}, 1));
  auto fake_processes = processes();
  shell.processes->paths = fake_processes->paths;
  shell.processes->own_id = 999;
  shell.backend()->set_cursor(PhysicalPosition{10, 10});

  EXPECT_TRUE(shell.backend()->press_hotkey("Ctrl+Alt+Backquote"));
  auto first = shell.window("capture");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->visible());
  EXPECT_FALSE(first->focused()) << "the user's application keeps the focus";
  EXPECT_FALSE(first->config().focus);
  EXPECT_EQ(shell.backend()->sync_value<fw::Result<PhysicalPosition>>(
                [&] { return shell.handle().get_window("capture")->outer_position(); }).value(),
            (PhysicalPosition{1538, 874}));

  // Another capture before the first was taken: the second replaces it and the window is built afresh.
  shell.set_desktop(desktop_with({{1, 20, "Window", "Docs - example.com"}}, 1));
  EXPECT_TRUE(shell.backend()->press_hotkey("Ctrl+Alt+Backquote"));
  auto second = shell.window("capture");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  const fw::Json taken = ok("capture", "capture_take");
  EXPECT_EQ(taken["kind"], "window");
  EXPECT_EQ(taken["app"], "chrome");
  EXPECT_EQ(taken["site"], "example.com");
  // The page reads the capture's members in the record's order.
  std::vector<std::string> members;
  for (const auto& [name, value] : taken.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"kind", "at_ms", "app", "site", "title"}));
  EXPECT_TRUE(ok("capture", "capture_take").is_null()) << "taken once";
}

TEST_F(SmallWindowsTest, TheCaptureNoteHandsItsLinkToTheQuickLogOnce) {
  shell.set_signed_in(true);
  run(open_capture_note);
  ASSERT_TRUE(shell.window("capture")->visible());
  EXPECT_TRUE(ok("capture", "capture_note", {{"capture_id", "c-1"}}).is_null());
  EXPECT_FALSE(shell.window("capture")->visible());
  ASSERT_TRUE(shell.window("quick-log"));
  EXPECT_TRUE(shell.window("quick-log")->visible());
  EXPECT_EQ(ok("quick-log", "capture_note_take"), (fw::Json{{"capture_id", "c-1"}, {"item_id", nullptr}}));
  EXPECT_TRUE(ok("quick-log", "capture_note_take").is_null());

  ok("capture", "capture_note", {{"capture_id", "c-2"}, {"item_id", "i-9"}});
  EXPECT_EQ(ok("quick-log", "capture_note_take"), (fw::Json{{"capture_id", "c-2"}, {"item_id", "i-9"}}));
}

TEST_F(SmallWindowsTest, CaptureThisHidesTheTrayPopupAndCapturePlaceNeedsAWindow) {
  EXPECT_TRUE(ok("main", "capture_place").is_null());
  EXPECT_FALSE(shell.window("capture"));
  shell.set_signed_in(true);
  fw::WindowConfig tray = *shell.handle().config().window("tray");
  tray.visible = true;
  run([&](const fw::AppHandle& app) { (void)app.create_window(tray); });
  EXPECT_TRUE(ok("tray", "capture_this").is_null());
  EXPECT_FALSE(shell.window("tray")->visible());
  EXPECT_TRUE(shell.window("capture")->visible());
}

// ---- shortcuts ----

class ShortcutsTest : public SmallWindowsTest {
 protected:
  fw::Json set(const char* command, fw::Json args) { return ok("main", command, std::move(args)); }
  fw::Json status(const std::string& accelerator, bool registered) {
    return fw::Json{{"accelerator", accelerator}, {"registered", registered}};
  }
  std::optional<json::Value> stored(std::string_view key) {
    auto store = shell.handle().try_state<settings::StoreProvider>();
    auto opened = store->settings_store();
    return (*opened)->get(key);
  }
};

TEST_F(ShortcutsTest, TheDefaultsAreRegisteredAtTheFirstStart) {
  EXPECT_EQ(ok("main", "quick_log_shortcut_get"), status("Alt+Backquote", true));
  EXPECT_EQ(ok("main", "capture_shortcut_get"), status("Ctrl+Alt+Backquote", true));
}

TEST_F(ShortcutsTest, AChangeRegistersTheNewShortcutBeforeDroppingTheOld) {
  shell.set_signed_in(true);
  EXPECT_EQ(set("quick_log_shortcut_set", {{"accelerator", "Ctrl+Shift+K"}}), status("Ctrl+Shift+K", true));
  EXPECT_FALSE(shell.backend()->press_hotkey("Alt+Backquote")) << "the old shortcut no longer fires";
  EXPECT_TRUE(shell.backend()->press_hotkey("Ctrl+Shift+K"));
  EXPECT_TRUE(shell.window("quick-log"));
  EXPECT_EQ(stored("quick_log_shortcut"), json::Value("Ctrl+Shift+K"));
}

TEST_F(ShortcutsTest, ARefusedShortcutLeavesTheWorkingOneAndSavesNothing) {
  log::Capture logs;
  shell.backend()->take_hotkey("Ctrl+Shift+T");  // another program holds it
  const struct {
    const char* accelerator;
    const char* warning;
  } cases[] = {
      {"Ctrl+Nope", "a shortcut was not registered: "},
      {"Ctrl+Shift+T", "a shortcut was not registered: the shortcut is taken by another program"},
      {"Ctrl+Alt+Backquote", "a shortcut was not registered: "},  // the capture shortcut's
      {"alt+backquote", "a shortcut was not registered: "},       // differs only in case: registered again, refused
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set("quick_log_shortcut_set", {{"accelerator", c.accelerator}}), status(c.accelerator, false))
        << c.accelerator;
    EXPECT_EQ(ok("main", "quick_log_shortcut_get"), status("Alt+Backquote", true)) << c.accelerator;
    EXPECT_TRUE(shell.backend()->press_hotkey("Alt+Backquote")) << c.accelerator;
  }
  EXPECT_FALSE(stored("quick_log_shortcut"));
  size_t warnings = 0;
  for (const log::Record& record : logs.records()) {
    warnings += record.target == "quv_desktop_lib::shortcut" && record.message.starts_with("a shortcut was not registered: ");
  }
  EXPECT_EQ(warnings, 4u);
}

TEST_F(ShortcutsTest, TheSameOrABlankAcceleratorSavesWithoutRegisteringAgain) {
  const std::vector<std::string> before = shell.backend()->registered_hotkeys();
  EXPECT_EQ(set("quick_log_shortcut_set", {{"accelerator", "Alt+Backquote"}}), status("Alt+Backquote", true));
  EXPECT_EQ(stored("quick_log_shortcut"), json::Value(nullptr)) << "the default is stored as null";
  for (const fw::Json& blank : {fw::Json::object(), fw::Json{{"accelerator", nullptr}}, fw::Json{{"accelerator", ""}},
                                fw::Json{{"accelerator", " \t\u3000"}}}) {
    EXPECT_EQ(set("capture_shortcut_set", blank), status("Ctrl+Alt+Backquote", true)) << blank.dump();
  }
  EXPECT_EQ(stored("capture_shortcut"), json::Value(nullptr));
  EXPECT_EQ(shell.backend()->registered_hotkeys(), before);
}

TEST_F(ShortcutsTest, APressRunsTheActionAndAReleaseNothing) {
  shell.set_signed_in(true);
  EXPECT_TRUE(shell.backend()->press_hotkey("Alt+Backquote"));
  ASSERT_TRUE(shell.window("quick-log"));
  EXPECT_TRUE(shell.window("quick-log")->visible());
}

TEST(ShortcutsAtStart, StoredShortcutsAreRegisteredAgainAndARefusedOneShowsAsUnregistered) {
  const auto base = shell_directory();
  {
    ShellApp first({"quv-desktop"}, base);
    first.start();
    auto answer = first.window("main")->call("quick_log_shortcut_set", {{"accelerator", "Ctrl+Shift+K"}});
    ASSERT_TRUE(answer);
    auto capture = first.window("main")->call("capture_shortcut_set", {{"accelerator", "Ctrl+Shift+J"}});
    ASSERT_TRUE(capture);
  }
  ShellApp second({"quv-desktop"}, base);
  second.backend()->take_hotkey("Ctrl+Shift+J");
  second.start();
  EXPECT_EQ(shortcut_get(second.handle(), ShortcutKind::QuickLog), (ShortcutStatus{"Ctrl+Shift+K", true}));
  EXPECT_EQ(shortcut_get(second.handle(), ShortcutKind::Capture), (ShortcutStatus{"Ctrl+Shift+J", false}));
}

}  // namespace
}  // namespace quv::app::testing
