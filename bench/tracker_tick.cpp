// One tracker tick over a realistic desktop: forty top-level windows on three monitors, a browser in front whose
// title names a site, two hundred privacy entries, fifty keywords, a call in progress and a known Wi-Fi network.
#include <benchmark/benchmark.h>

#include <string>

#include "app/platform/desktop.hpp"
#include "app/platform/fake/fake_desktop.hpp"
#include "app/platform/fake/fake_process.hpp"
#include "quv-core/os/tracker_tick.hpp"
#include "quv-core/testing/fake_sources.hpp"

namespace {

using namespace quv;
using namespace quv::app;

constexpr int64_t kStartMs = 1'714'550'400'000;

struct Desk {
  std::shared_ptr<app::fake::FakeDesktop> desktop_owner = std::make_shared<app::fake::FakeDesktop>();
  std::shared_ptr<app::fake::FakeProcessInfo> processes_owner = std::make_shared<app::fake::FakeProcessInfo>();
  app::fake::FakeDesktop& desktop = *desktop_owner;
  app::fake::FakeProcessInfo& processes = *processes_owner;
  TrackerSources sources;
  TrackerState state = make_tracker_state(kStartMs);

  Desk() {
    desktop.add_monitor(1, Rect{0, 0, 2560, 1440}, true);
    desktop.add_monitor(2, Rect{2560, 0, 1920, 1080}, false);
    desktop.add_monitor(3, Rect{-1920, 0, 1920, 1080}, false);
    const char* images[] = {"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "C:\\Apps\\Code\\Code.exe",
                            "C:\\Program Files\\Slack\\slack.exe", "C:\\Windows\\explorer.exe",
                            "C:\\Program Files\\Microsoft Office\\OUTLOOK.EXE"};
    for (uint32_t id = 1; id <= 40; ++id) {
      processes.paths[100 + id] = images[id % 5];
      app::fake::FakeWindow window;
      window.process_id = 100 + id;
      window.text = "Window " + std::to_string(id) + " - https://docs.example.com/projects/q3/budget-review";
      window.monitor = 1 + id % 3;
      window.tool = id % 7 == 0;
      window.minimized = id % 11 == 0;
      desktop.add_window(id, window);
    }
    desktop.foreground = 5;  // firefox
    processes.rows = std::vector<ProcessRow>{};

    auto window_source = std::make_unique<DesktopWindowSource>(desktop_owner, processes_owner);
    auto session = std::make_unique<quv::fake::FakeSessionSource>();
    session->idle = uint64_t{1'200};
    auto media = std::make_unique<quv::fake::FakeMediaSource>();
    media->result = MediaUse{{"explorer.exe", "firefox.exe", "Teams.exe"}, true, true};
    auto wifi = std::make_unique<quv::fake::FakeWifiSource>();
    wifi->result = WifiReading{"Office 5G", WifiAccess::Granted};
    sources = TrackerSources{std::move(window_source), std::move(session), std::move(media), std::move(wifi)};

    std::vector<std::string> excluded;
    std::vector<std::string> private_;
    for (int i = 0; i < 100; ++i) {
      excluded.push_back("site" + std::to_string(i) + ".example.org");
      private_.push_back("app" + std::to_string(i));
    }
    state.privacy = merge_privacy_lists(excluded, private_);
    std::vector<std::string> keywords;
    for (int i = 0; i < 50; ++i) keywords.push_back("topic " + std::to_string(i));
    keywords.back() = "budget review";
    state.keywords = normalize_keywords(keywords);
    state.places_on = true;
    for (int i = 0; i < 20; ++i) {
      state.places.push_back(settings::WifiPlace{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a" + std::to_string(10 + i),
                                                 {"Net " + std::to_string(i), "Office 5G"}});
    }
    state.enabled = true;
  }
};

// Five seconds apart, as the thread runs it: the window block every tick, the others on their schedules.
void BM_TickSteadyWindow(benchmark::State& bench) {
  Desk desk;
  int64_t now = kStartMs;
  for (auto _ : bench) {
    now += 5'000;
    TickResult result = tracker_tick(desk.state, desk.sources, now);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_TickSteadyWindow);

// The user switches between two applications on every tick, so every window block cuts a span.
void BM_TickSwitchingWindows(benchmark::State& bench) {
  Desk desk;
  int64_t now = kStartMs;
  for (auto _ : bench) {
    now += 5'000;
    desk.desktop.foreground = desk.desktop.foreground == 5 ? 6 : 5;
    TickResult result = tracker_tick(desk.state, desk.sources, now);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_TickSwitchingWindows);

// A tick with nothing due: the four schedule comparisons alone.
void BM_TickNothingDue(benchmark::State& bench) {
  Desk desk;
  tracker_tick(desk.state, desk.sources, kStartMs);
  for (auto _ : bench) {
    TickResult result = tracker_tick(desk.state, desk.sources, kStartMs + 1);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_TickNothingDue);

}  // namespace
