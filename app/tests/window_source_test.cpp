#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/platform/desktop.hpp"
#include "app/platform/fake/fake_desktop.hpp"
#include "app/platform/fake/fake_process.hpp"

namespace quv::app {
namespace {

using fake::FakeDesktop;
using fake::FakeProcessInfo;
using fake::FakeWindow;
using ::testing::ElementsAre;

class WindowSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    processes.paths = {{10, R"(C:\Program Files\Google\Chrome\Application\Chrome.EXE)"},
                       {20, R"(C:\Windows\System32\ApplicationFrameHost.exe)"},
                       {30, "C:/Program Files/WindowsApps/Calculator/CalculatorApp.exe"},
                       {40, "/usr/bin/"}};
    desktop.add_monitor(0xA, {1920, 0, 1920, 1080}, false);
    desktop.add_monitor(0xB, {0, 0, 1920, 1080}, true);
  }

  std::optional<WindowSample> sample() {
    auto result = source.foreground_sample();
    EXPECT_TRUE(result.has_value());
    return result ? *result : std::nullopt;
  }

  std::shared_ptr<FakeDesktop> shared_desktop = std::make_shared<FakeDesktop>();
  std::shared_ptr<FakeProcessInfo> shared_processes = std::make_shared<FakeProcessInfo>();
  FakeDesktop& desktop = *shared_desktop;
  FakeProcessInfo& processes = *shared_processes;
  DesktopWindowSource source{shared_desktop, shared_processes};
};

TEST_F(WindowSourceTest, SamplesTheForegroundWindowWithItsMonitorNumber) {
  desktop.add_window(1, {.process_id = 10, .text = "Inbox - Mail", .monitor = 0xA});
  desktop.foreground = 1;
  EXPECT_EQ(sample(), (WindowSample{"Chrome.EXE", "Inbox - Mail", 2}));

  desktop.windows[1].monitor = 0xB;
  EXPECT_EQ(sample()->monitor, 1);
  // Null and unknown monitors, and a monitor whose information could not be read, report 1.
  desktop.windows[1].monitor = 0;
  EXPECT_EQ(sample()->monitor, 1);
  desktop.windows[1].monitor = 0xC;
  EXPECT_EQ(sample()->monitor, 1);
  desktop.monitors.push_back({0xD, std::nullopt});
  desktop.windows[1].monitor = 0xD;
  EXPECT_EQ(sample()->monitor, 1);
}

TEST_F(WindowSourceTest, GivesNothingWithoutAWindowOrANameableProcess) {
  EXPECT_EQ(sample(), std::nullopt);  // no foreground window
  desktop.add_window(1, {.process_id = 0});
  desktop.foreground = 1;
  EXPECT_EQ(sample(), std::nullopt);  // process id 0
  desktop.windows[1].process_id = 99;
  EXPECT_EQ(sample(), std::nullopt);  // cannot be opened
  desktop.windows[1].process_id = 40;
  EXPECT_EQ(sample(), std::nullopt);  // path ends in a separator: empty name
}

TEST_F(WindowSourceTest, FrameHostWindowsReportTheHostedApplication) {
  desktop.add_window(5, {.process_id = 20, .text = "Calculator", .children = {6, 7, 8}});
  desktop.windows[6] = {.process_id = 0};
  desktop.windows[7] = {.process_id = 20};
  desktop.windows[8] = {.process_id = 30, .text = "child title"};
  desktop.foreground = 5;
  // The hosted image name, the frame window's title.
  EXPECT_EQ(sample(), (WindowSample{"CalculatorApp.exe", "Calculator", 1}));

  // The hosted process has no readable name: the frame host's own name stays.
  processes.paths.erase(30);
  EXPECT_EQ(sample()->app, "ApplicationFrameHost.exe");
  // No child of another process.
  desktop.windows[5].children = {6, 7};
  EXPECT_EQ(sample()->app, "ApplicationFrameHost.exe");
}

TEST_F(WindowSourceTest, FrameHostSearchStopsAfter512Children) {
  processes.paths[30] = "Hosted.exe";
  std::vector<WindowId> children;
  for (WindowId id = 100; id < 100 + 600; ++id) {
    desktop.windows[id] = {.process_id = id == 100 + 600 - 1 ? 30u : 20u};
    children.push_back(id);
  }
  desktop.add_window(5, {.process_id = 20, .text = "Frame", .children = children});
  desktop.foreground = 5;
  EXPECT_EQ(sample()->app, "ApplicationFrameHost.exe");
  EXPECT_EQ(desktop.child_visits, 512);
}

TEST_F(WindowSourceTest, TitlesAreClippedTo2047Units) {
  std::string long_title(2046, 'a');
  long_title += "\xF0\x9F\x98\x80";  // 2048 units: the emoji does not fit whole
  desktop.add_window(1, {.process_id = 10, .text = long_title});
  desktop.foreground = 1;
  EXPECT_EQ(sample()->title, std::string(2046, 'a'));
  desktop.windows[1].text = std::nullopt;
  EXPECT_EQ(sample()->title, "");
  desktop.windows[1].text = "bad \xFF byte";
  EXPECT_EQ(sample()->title, "bad \xEF\xBF\xBD byte");
}

TEST_F(WindowSourceTest, MonitorListKeepsReadableMonitorsUpTo64) {
  desktop.monitors.insert(desktop.monitors.begin() + 1, {0xC, std::nullopt});
  MonitorList list = monitor_list(desktop);
  EXPECT_THAT(list.monitors, ElementsAre(0xA, 0xB));
  EXPECT_THAT(list.numbers, ElementsAre(2, 1));

  desktop.monitors.clear();
  EXPECT_EQ(monitor_list(desktop), MonitorList{});
  for (MonitorId id = 1; id <= 70; ++id) desktop.add_monitor(id, {int32_t(id) * 10, 0, 10, 10}, id == 1);
  list = monitor_list(desktop);
  EXPECT_EQ(list.monitors.size(), 64u);
  EXPECT_EQ(list.numbers.back(), 16);
}

TEST_F(WindowSourceTest, OnlyApplicationWindowsPass) {
  struct Case {
    const char* what;
    FakeWindow window;
    bool expected;
  };
  const Case cases[] = {
      {"plain", {.process_id = 10}, true},
      {"hidden", {.process_id = 10, .visible = false}, false},
      {"minimised", {.process_id = 10, .minimized = true}, false},
      {"owned", {.process_id = 10, .owner = 2}, false},
      {"tool", {.process_id = 10, .tool = true}, false},
      {"cloaked", {.process_id = 10, .cloaked = true}, false},
      {"cloaking unknown", {.process_id = 10, .cloaked = std::nullopt}, true},
      {"untitled", {.process_id = 10, .text = ""}, false},
      {"title unreadable", {.process_id = 10, .text = std::nullopt}, false},
  };
  desktop.windows[2] = {.process_id = 10};
  for (const auto& c : cases) {
    desktop.windows[1] = c.window;
    EXPECT_EQ(is_app_window(desktop, 1), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quv::app
