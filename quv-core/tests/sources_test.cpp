#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "quv-core/os/media.hpp"
#include "quv-core/os/monitors.hpp"
#include "quv-core/os/session_watch.hpp"
#include "quv-core/os/sources.hpp"
#include "quv-core/os/wifi.hpp"

namespace quv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SourceErrors, DisplayAsTheStatusListsThem) {
  EXPECT_EQ(PlatformError::not_implemented().message(), "not implemented on this platform yet");
  EXPECT_EQ(PlatformError::permission_denied().message(), "permission denied by the operating system");
  EXPECT_EQ(PlatformError::unavailable("GetLastInputInfo").message(), "unavailable: GetLastInputInfo");
  EXPECT_EQ((SourceError{SourceKind::Idle, PlatformError::unavailable("GetLastInputInfo")}.message()),
            "idle: unavailable: GetLastInputInfo");
  EXPECT_EQ((SourceError{SourceKind::MicrophoneAndCamera, PlatformError::not_implemented()}.message()),
            "microphone and camera: not implemented on this platform yet");
  EXPECT_EQ((SourceError{SourceKind::Wifi, PlatformError::permission_denied()}.message()),
            "Wi-Fi: permission denied by the operating system");
  EXPECT_EQ((SourceError{SourceKind::Window, PlatformError::not_implemented()}.message()),
            "window: not implemented on this platform yet");
  // Equal when form and text are equal.
  EXPECT_EQ(PlatformError::unavailable("a"), PlatformError::unavailable(std::string_view("a")));
  EXPECT_NE(PlatformError::unavailable("a"), PlatformError::unavailable("b"));
  // The platform's reason is part of the text, and a different reason is a different failure (logged again).
  EXPECT_EQ(PlatformError::unavailable("GetSession", "No session for PID 42").message(),
            "unavailable: GetSession: No session for PID 42");
  EXPECT_NE(PlatformError::unavailable("GetSession", "a"), PlatformError::unavailable("GetSession", "b"));
  EXPECT_NE(PlatformError::unavailable("GetSession", "a"), PlatformError::unavailable("GetSession"));
  EXPECT_NE(PlatformError::not_implemented(), PlatformError::permission_denied());
}

TEST(WifiStatusJson, HasExactlyThreeKeysInOrder) {
  EXPECT_EQ(write_wifi_access_json(wifi_status_of({std::nullopt, WifiAccess::Granted})),
            R"({"name":null,"access":"granted","os":"windows"})");
  EXPECT_EQ(write_wifi_access_json({std::string("Caf\xC3\xA9 \"5G\"/x"), WifiAccess::Unavailable, "windows"}),
            "{\"name\":\"Caf\xC3\xA9 \\\"5G\\\"/x\",\"access\":\"unavailable\",\"os\":\"windows\"}");
  EXPECT_EQ(wifi_access_name(WifiAccess::Prompt), "prompt");
  EXPECT_EQ(wifi_access_name(WifiAccess::Denied), "denied");
}

TEST(MonitorNumbers, PrimaryFirstThenLeftTopAndEnumerationOrder) {
  EXPECT_THAT(monitor_numbers({}), IsEmpty());
  EXPECT_THAT(monitor_numbers({{500, 0, false}}), ElementsAre(1));
  EXPECT_THAT(monitor_numbers({{500, 0, true}}), ElementsAre(1));
  // Primary in the middle: it is 1, then left, then right.
  EXPECT_THAT(monitor_numbers({{1920, 0, false}, {0, 0, true}, {-1920, 0, false}}), ElementsAre(3, 1, 2));
  // Same left edge: top decides; same left and top: enumeration order.
  EXPECT_THAT(monitor_numbers({{0, 0, true}, {1920, 1080, false}, {1920, -1080, false}, {1920, -1080, false}}),
              ElementsAre(1, 4, 2, 3));
  std::vector<MonitorKey> eighteen;
  for (int i = 0; i < 18; ++i) eighteen.push_back({i * 100, 0, i == 0});
  auto numbers = monitor_numbers(eighteen);
  EXPECT_EQ(numbers[14], 15);
  EXPECT_EQ(numbers[15], 16);
  EXPECT_EQ(numbers[16], 16);
  EXPECT_EQ(numbers[17], 16);
}

// A process tree: the program (100) with its webview host (101); a browser (200) with its webview host (201)
// whose own child (202) is a webview host too; a lone webview host (300) with no parent; a webview host that is
// its own parent (301); a call app (400).
ProcessTable sample_table() {
  return {
      {100, {1, "quv.exe"}},        {101, {100, "msedgewebview2.exe"}}, {200, {1, "Vivaldi.exe"}},
      {201, {200, "msedgewebview2.exe"}}, {202, {201, "MSEdgeWebView2.exe"}}, {300, {0, "msedgewebview2.exe"}},
      {301, {301, "msedgewebview2.exe"}}, {400, {1, "Zoom.exe"}},          {500, {100, "WebKitWebProcess"}},
  };
}

MediaUse use_of(std::vector<uint32_t> mic, std::vector<uint32_t> camera, int* table_reads = nullptr,
                ProcessTable table = sample_table()) {
  MediaUseInput input;
  input.mic_ids = std::move(mic);
  input.camera_ids = std::move(camera);
  input.own_process_id = 100;
  input.read_process_table = [table, table_reads] {
    if (table_reads) ++*table_reads;
    return table;
  };
  input.process_image_name = [](uint32_t pid) -> std::optional<std::string> {
    if (pid == 900) return "Teams.exe";
    return std::nullopt;
  };
  return attribute_media_use(input);
}

TEST(MediaAttribution, FollowsWebviewHostsAndDropsTheProgram) {
  struct Case {
    const char* what;
    std::vector<uint32_t> mic;
    std::vector<uint32_t> camera;
    MediaUse expected;
  };
  const Case cases[] = {
      {"own recording", {100}, {}, {{}, false, false}},
      {"own webview page", {101}, {}, {{}, false, false}},
      {"own webkit page", {500}, {}, {{}, false, false}},
      {"browser call through two hosts", {202}, {}, {{"Vivaldi.exe"}, true, false}},
      {"host without parent", {300}, {}, {{"msedgewebview2.exe"}, true, false}},
      {"host that is its own parent", {301}, {}, {{"msedgewebview2.exe"}, true, false}},
      {"same app twice", {400, 400, 200}, {}, {{"Zoom.exe", "Vivaldi.exe"}, true, false}},
      {"mic and camera", {400}, {400}, {{"Zoom.exe"}, true, true}},
      {"camera users follow mic users", {200}, {400}, {{"Vivaldi.exe", "Zoom.exe"}, true, true}},
      {"missing from the table, named by image", {900}, {}, {{"Teams.exe"}, true, false}},
      {"nameless", {901}, {}, {{}, false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(use_of(c.mic, c.camera), c.expected) << c.what;
}

TEST(MediaAttribution, ChainStopsAfterEightProcesses) {
  // 1000 is a plain app; 1001..1008 are webview hosts, each the child of the one before.
  ProcessTable table{{1000, {1, "Edge.exe"}}};
  for (uint32_t id = 1001; id <= 1008; ++id) table[id] = {id - 1, "msedgewebview2.exe"};
  // From 1007 the chain holds 1007..1001 (seven hosts) and then 1000 as the eighth process.
  EXPECT_EQ(use_of({1007}, {}, nullptr, table), (MediaUse{{"Edge.exe"}, true, false}));
  // From 1008 the eighth process is still a host with a parent: dropped.
  EXPECT_EQ(use_of({1008}, {}, nullptr, table), (MediaUse{{}, false, false}));
}

TEST(MediaAttribution, ReadsTheProcessTableOnlyWhenNeeded) {
  int reads = 0;
  EXPECT_EQ(use_of({}, {}, &reads), MediaUse{});
  EXPECT_EQ(reads, 0);
  (void)use_of({400, 200}, {202}, &reads);
  EXPECT_EQ(reads, 1);
}

TEST(SessionWatch, LockAndUnlockEachNotify) {
  SessionWatchState state(false);
  int calls = 0;
  EXPECT_TRUE(state.set_on_change([&] { ++calls; }));
  EXPECT_FALSE(state.set_on_change([&] { calls += 100; }));  // the first callback stays
  state.handle(OsSessionMessage::Lock, 10);
  EXPECT_TRUE(state.locked());
  EXPECT_EQ(state.session_state(), SessionState::Locked);
  EXPECT_EQ(calls, 1);
  state.handle(OsSessionMessage::Unlock, 20);
  EXPECT_FALSE(state.locked());
  EXPECT_EQ(state.session_state(), SessionState::Active);
  EXPECT_EQ(calls, 2);
}

TEST(SessionWatch, PairsEachResumeWithTheLastSuspend) {
  SessionWatchState state(false);
  int calls = 0;
  state.set_on_change([&] { ++calls; });

  state.handle(OsSessionMessage::Suspend, 1'000);
  EXPECT_EQ(state.session_state(), SessionState::Asleep);
  state.handle(OsSessionMessage::ResumeAutomatic, 61'000);
  EXPECT_FALSE(state.asleep());
  EXPECT_EQ(calls, 2);
  // A second resume finds no suspend: no interval replaced, no callback.
  state.handle(OsSessionMessage::ResumeSuspend, 62'000);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(state.take_sleep_interval(), (SleepInterval{1'000, 61'000}));
  EXPECT_EQ(state.take_sleep_interval(), std::nullopt);

  // Two cycles before anything is taken: the second replaces the first.
  state.handle(OsSessionMessage::Suspend, 100'000);
  state.handle(OsSessionMessage::ResumeSuspend, 110'000);
  state.handle(OsSessionMessage::Suspend, 200'000);
  state.handle(OsSessionMessage::Suspend, 205'000);  // a repeated suspend moves the start
  state.handle(OsSessionMessage::ResumeAutomatic, 230'000);
  EXPECT_EQ(state.take_sleep_interval(), (SleepInterval{205'000, 230'000}));

  // A resume without any suspend before it records nothing and calls nobody.
  SessionWatchState fresh(false);
  int fresh_calls = 0;
  fresh.set_on_change([&] { ++fresh_calls; });
  fresh.handle(OsSessionMessage::ResumeSuspend, 5);
  EXPECT_EQ(fresh_calls, 0);
  EXPECT_FALSE(fresh.asleep());
  EXPECT_EQ(fresh.take_sleep_interval(), std::nullopt);
}

TEST(SessionWatch, AsleepWinsOverLockedAndUnlockAndResumeGiveActive) {
  SessionWatchState state(true);  // started while locked
  EXPECT_EQ(state.session_state(), SessionState::Locked);
  state.handle(OsSessionMessage::Suspend, 1);
  EXPECT_EQ(state.session_state(), SessionState::Asleep);
  state.handle(OsSessionMessage::Unlock, 2);
  EXPECT_EQ(state.session_state(), SessionState::Asleep);
  state.handle(OsSessionMessage::ResumeSuspend, 3);
  EXPECT_EQ(state.session_state(), SessionState::Active);
  // Messages before a callback is set change the state silently.
}

TEST(SessionWatch, ReaderAndWriterThreadsShareOneState) {
  SessionWatchState state(false);
  std::atomic<int> calls{0};
  state.set_on_change([&] { ++calls; });
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i) {
      state.handle(OsSessionMessage::Suspend, i * 10);
      state.handle(OsSessionMessage::ResumeSuspend, i * 10 + 5);
    }
  });
  int taken = 0;
  for (int i = 0; i < 1000; ++i) {
    if (auto interval = state.take_sleep_interval()) {
      EXPECT_EQ(interval->end_ms - interval->start_ms, 5);
      ++taken;
    }
  }
  writer.join();
  if (state.take_sleep_interval()) ++taken;
  EXPECT_GE(taken, 1);
  EXPECT_EQ(calls.load(), 2000);
}

TEST(IdleTicks, StayRightAcrossTheCounterWrap) {
  EXPECT_EQ(idle_ms_from_ticks(5'000, 1'000), 4'000u);
  EXPECT_EQ(idle_ms_from_ticks(200, 0xFFFFFF00u), 456u);  // wrapped past zero since the input
  EXPECT_EQ(idle_ms_from_ticks(7, 7), 0u);
}

ConnectionProfile wifi(std::u16string ssid, bool connected = true) { return {connected, std::move(ssid)}; }
ConnectionProfile wired() { return {true, std::nullopt}; }

TEST(WifiReading, PrefersTheInternetProfileThenConnectedWifiProfiles) {
  auto none = [] { return std::optional<std::vector<ConnectionProfile>>(); };
  auto list = [](std::vector<ConnectionProfile> profiles) {
    return [profiles] { return std::optional<std::vector<ConnectionProfile>>(profiles); };
  };
  EXPECT_EQ(read_wifi(wifi(u"Home"), none), (WifiReading{"Home", WifiAccess::Granted}));
  // Wired only.
  EXPECT_EQ(read_wifi(wired(), list({wired()})), (WifiReading{std::nullopt, WifiAccess::Granted}));
  // Wired internet profile, a connected Wi-Fi profile further down.
  EXPECT_EQ(read_wifi(wired(), list({wired(), wifi(u"Office")})), (WifiReading{"Office", WifiAccess::Granted}));
  // A profile without connectivity is skipped even with a name.
  EXPECT_EQ(read_wifi(std::nullopt, list({wifi(u"Stale", false), wifi(u"Live")})),
            (WifiReading{"Live", WifiAccess::Granted}));
  // No profile list at all.
  EXPECT_EQ(read_wifi(std::nullopt, none), (WifiReading{std::nullopt, WifiAccess::Unavailable}));
  // An empty SSID is no name; names are kept as they are.
  EXPECT_EQ(read_wifi(wifi(u""), list({wifi(u" Caf\u00e9 ")})), (WifiReading{" Caf\xC3\xA9 ", WifiAccess::Granted}));
  // An unpaired surrogate arrives as U+FFFD.
  EXPECT_EQ(read_wifi(wifi(std::u16string{u'N', char16_t(0xD800), u'X'}), none),
            (WifiReading{"N\xEF\xBF\xBDX", WifiAccess::Granted}));
  // Only the first 64 profiles are examined.
  std::vector<ConnectionProfile> many(64, wired());
  many.push_back(wifi(u"Late"));
  EXPECT_EQ(read_wifi(std::nullopt, list(many)), (WifiReading{std::nullopt, WifiAccess::Granted}));
}

}  // namespace
}  // namespace quv
