#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/platform/fake/fake_media.hpp"
#include "app/platform/fake/fake_network.hpp"
#include "app/platform/fake/fake_process.hpp"
#include "app/platform/media.hpp"
#include "app/platform/platform.hpp"
#include "app/platform/unsupported.hpp"
#include "app/platform/wifi.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/testing/fake_sources.hpp"

namespace quv::app {
namespace {

using fake::FakeMediaDevices;
using fake::FakeNetworkInformation;
using fake::FakeProcessInfo;

// Our program (7) with its webview host (8); a browser (20) with its webview host (21); a call app (30).
FakeProcessInfo process_tree() {
  FakeProcessInfo processes;
  processes.own_id = 7;
  processes.rows = std::vector<ProcessRow>{{7, 1, "quv.exe"},
                                           {8, 7, "msedgewebview2.exe"},
                                           {20, 1, "brave.exe"},
                                           {21, 20, "msedgewebview2.exe"},
                                           {30, 1, "stale.exe"},
                                           {30, 1, "Zoom.exe"}};  // a later row replaces an earlier one
  processes.paths = {{40, R"(C:\Apps\Slack.exe)"}};
  return processes;
}

TEST(DeviceMediaSource, AttributesMicrophoneAndCameraUse) {
  log::Capture capture;
  FakeMediaDevices devices;
  auto processes = process_tree();
  {
    DeviceMediaSource source(devices, processes);
    EXPECT_TRUE(capture.records().empty());

    EXPECT_EQ(*source.media_in_use(), MediaUse{});
    EXPECT_EQ(processes.row_reads, 0);  // no ids: the process table is not read

    devices.capture_ids = std::vector<uint32_t>{7, 8};  // our own recording and our own page
    EXPECT_EQ(*source.media_in_use(), MediaUse{});

    devices.capture_ids = std::vector<uint32_t>{21, 30, 30, 40};
    devices.report_camera({30});
    EXPECT_EQ(*source.media_in_use(), (MediaUse{{"brave.exe", "Zoom.exe", "Slack.exe"}, true, true}));

    devices.report_camera({});  // a report naming nobody clears the camera
    EXPECT_FALSE(source.media_in_use()->camera);

    // The process table cannot be read: names come from the image path only, without webview attribution.
    processes.rows.reset();
    processes.paths[21] = R"(C:\WebView\msedgewebview2.exe)";
    devices.capture_ids = std::vector<uint32_t>{21};
    EXPECT_EQ(*source.media_in_use(), (MediaUse{{"msedgewebview2.exe"}, true, false}));

    devices.capture_ids = unexpected(PlatformError::unavailable("audio capture endpoints"));
    auto failed = source.media_in_use();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ((SourceError{SourceKind::MicrophoneAndCamera, failed.error()}.message()),
              "microphone and camera: unavailable: audio capture endpoints");
  }
  EXPECT_EQ(devices.opened, 1);
  EXPECT_EQ(devices.closed, 1);
}

TEST(DeviceMediaSource, WorksWithWhateverPartOpened) {
  auto processes = process_tree();
  {
    log::Capture capture;
    FakeMediaDevices devices;
    devices.opening.com = false;
    devices.capture_ids = std::vector<uint32_t>{30};
    devices.report_camera({30});
    DeviceMediaSource source(devices, processes);
    EXPECT_EQ(capture.records(), (std::vector<log::Record>{{log::Level::Warn, std::string(kMediaLogTarget),
                                                            "COM unavailable: the microphone and camera read as "
                                                            "unused"}}));
    EXPECT_EQ(*source.media_in_use(), MediaUse{});
    EXPECT_EQ(devices.capture_reads, 0);
  }
  {
    log::Capture capture;
    FakeMediaDevices devices;
    devices.opening.audio_endpoints = false;
    devices.opening.camera_unavailable = "no mfsensorgroup.dll";
    devices.capture_ids = unexpected(PlatformError::unavailable("audio capture endpoints"));
    devices.report_camera({30});
    DeviceMediaSource source(devices, processes);
    EXPECT_TRUE(capture.contains(log::Level::Warn, kMediaLogTarget,
                                 "audio endpoints unavailable: the microphone reads as unused"));
    EXPECT_TRUE(capture.contains(log::Level::Warn, kMediaLogTarget,
                                 "camera activity unavailable (no mfsensorgroup.dll): the camera reads as unused"));
    EXPECT_EQ(*source.media_in_use(), MediaUse{});  // neither part is asked
  }
  {
    FakeMediaDevices devices;
    devices.opening.camera_unavailable = "MFStartup failed";
    devices.capture_ids = std::vector<uint32_t>{30};
    devices.report_camera({20});
    DeviceMediaSource source(devices, processes);
    EXPECT_EQ(*source.media_in_use(), (MediaUse{{"Zoom.exe"}, true, false}));
  }
}

TEST(NetworkWifiSource, ReadsTheSystemsProfiles) {
  auto shared = std::make_shared<FakeNetworkInformation>();
  FakeNetworkInformation& network = *shared;
  NetworkWifiSource source(shared);
  network.connect_wifi(u"Home");
  EXPECT_EQ(*source.current_wifi_ssid(), (WifiReading{"Home", WifiAccess::Granted}));
  EXPECT_EQ(network.list_reads, 0);  // the internet profile answered

  network.connect_wired();
  network.profiles = std::vector<ConnectionProfile>{{true, std::nullopt}, {true, u"Office"}};
  EXPECT_EQ(*source.current_wifi_ssid(), (WifiReading{"Office", WifiAccess::Granted}));

  network.internet.reset();
  network.profiles.reset();
  EXPECT_EQ(*source.current_wifi_ssid(), (WifiReading{std::nullopt, WifiAccess::Unavailable}));
}

TEST(WifiCommands, AnswerOneReadingAsAStatusOrTheUnavailableCode) {
  auto network = std::make_shared<FakeNetworkInformation>();
  network->connect_wired();
  NetworkWifiSource source(network);
  for (auto* command : {&wifi_status_command, &wifi_allow_command}) {
    auto status = command(source);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(write_wifi_access_json(*status), R"({"name":null,"access":"granted","os":"windows"})");
  }

  quv::fake::FakeWifiSource failing;
  failing.result = unexpected(PlatformError::not_implemented());
  for (auto* command : {&wifi_status_command, &wifi_allow_command}) {
    auto status = command(failing);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), "wifi_unavailable");
  }
  EXPECT_EQ(failing.calls, 2);  // one reading per command
}

TEST(UnsupportedSources, AnswerNotImplemented) {
  TrackerSources sources = make_unsupported_sources();
  const std::string text = "not implemented on this platform yet";
  EXPECT_EQ(sources.window->foreground_sample().error().message(), text);
  EXPECT_EQ(sources.session->idle_ms().error().message(), text);
  EXPECT_EQ(sources.session->session_state().error().message(), text);
  EXPECT_EQ(sources.session->take_sleep_interval(), std::nullopt);
  EXPECT_EQ(sources.media->media_in_use().error().message(), text);
  EXPECT_EQ(sources.wifi->current_wifi_ssid().error().message(), text);

  log::Capture capture;
  OsSessionWatcher watcher;
  auto state = watcher.start(std::make_shared<UnsupportedSessionNotifications>(), [] {});
  EXPECT_TRUE(capture.contains(log::Level::Warn, kSessionLogTarget,
                               "session watcher unavailable: lock and sleep come from idle only"));
  EXPECT_EQ(state->session_state(), SessionState::Active);
}

}  // namespace
}  // namespace quv::app

namespace quv::app {
namespace {

TEST(PlatformSources, WithoutADisplayTheWindowAndIdleTimeAnswerNotImplemented) {
  ::unsetenv("DISPLAY");
  auto watch = std::make_shared<SessionWatchState>(false);
  TrackerSources sources = platform_tracker_sources(watch);
  EXPECT_EQ(sources.window->foreground_sample().error(), PlatformError::not_implemented());
  EXPECT_EQ(sources.session->idle_ms().error(), PlatformError::not_implemented());
  watch->handle(OsSessionMessage::Lock, 1);
  EXPECT_EQ(*sources.session->session_state(), SessionState::Locked);
  // The Wi-Fi source never fails: without NetworkManager the reading says so.
  EXPECT_TRUE(sources.wifi->current_wifi_ssid().has_value());
}

TEST(PlatformSources, OneLineAtStartNamesTheBackendEachSourceChose) {
  ::unsetenv("DISPLAY");
  log::Capture capture;
  log_platform_backends();
  EXPECT_TRUE(capture.contains(log::Level::Info, kPlatformLogTarget,
                               "platform backends: window none, idle none, session logind, media pulseaudio"));
}

}  // namespace
}  // namespace quv::app
