// The caption thread's work over a fake desktop: meeting windows with their processes, their accessibility trees
// from fixture files, presses that change them, the idle time, Live Captions' starter, a clock that moves when told,
// and the events the meeting window receives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/meetings/caption_thread.hpp"
#include "app/platform/fake/fake_automation.hpp"
#include "app/platform/fake/fake_desktop.hpp"
#include "app/platform/fake/fake_process.hpp"
#include "app/platform/fake/fake_session.hpp"
#include "app/tracking/recording_emitter.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/testing/source_dir.hpp"

namespace quv::app::testing {

inline std::string meeting_fixture_path(const std::string& name) {
  return (quv::testing::source_dir() / "app/tests/fixtures/meetings" / (name + ".json")).string();
}
inline fake::FakeNode meeting_fixture(const std::string& name) { return fake::load_fake_tree(meeting_fixture_path(name)); }

// Hands the caption thread a source over the test's own fake bus.
class SharedAutomation final : public AutomationSource {
 public:
  explicit SharedAutomation(std::shared_ptr<fake::FakeAutomation> bus) : bus_(std::move(bus)) {}
  PlatformResult<std::unique_ptr<ElementTree>> read_tree(WindowId window) override { return bus_->read_tree(window); }

 private:
  std::shared_ptr<fake::FakeAutomation> bus_;
};

inline constexpr WindowId kTeamsWindow = 0x100;
inline constexpr WindowId kOtherTeamsWindow = 0x101;
inline constexpr WindowId kZoomWindow = 0x200;
inline constexpr WindowId kLiveCaptionsWindow = 0x300;
inline constexpr const char* kLiveCaptionsProgram = "C:\\Windows\\System32\\LiveCaptions.exe";

struct CaptionDesk {
  std::shared_ptr<fake::FakeDesktop> desktop = std::make_shared<fake::FakeDesktop>();
  std::shared_ptr<fake::FakeProcessInfo> processes = std::make_shared<fake::FakeProcessInfo>();
  std::shared_ptr<fake::FakeAutomation> bus = std::make_shared<fake::FakeAutomation>();
  std::shared_ptr<fake::FakeIdleReader> idle = std::make_shared<fake::FakeIdleReader>();
  std::shared_ptr<fake::FakeLiveCaptions> live = std::make_shared<fake::FakeLiveCaptions>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'700'000'000'000, 0);
  std::shared_ptr<RecordingEmitter> window = std::make_shared<RecordingEmitter>();
  std::shared_ptr<MeetingStatusSlot> status = std::make_shared<MeetingStatusSlot>();
  std::shared_ptr<std::vector<int64_t>> pauses = std::make_shared<std::vector<int64_t>>();
  bool automation_available = true;
  std::optional<std::filesystem::path> live_captions_program = std::filesystem::path("/opt/live/LiveCaptions.exe");

  // A top-level window of a program (by its image path) showing a fixture, above the windows opened before it.
  void open(WindowId id, uint32_t process_id, const std::string& image, const std::string& title,
            const std::string& fixture) {
    processes->paths[process_id] = image;
    desktop->add_window(id, fake::FakeWindow{.process_id = process_id, .text = title});
    bus->set_tree(id, meeting_fixture(fixture));
  }
  void open_teams(const std::string& fixture, WindowId id = kTeamsWindow) {
    open(id, static_cast<uint32_t>(id), "C:\\Program Files\\Teams\\ms-teams.exe", "Weekly sync | Microsoft Teams",
         fixture);
  }
  void open_zoom(const std::string& fixture) {
    open(kZoomWindow, 0x200, "C:\\Program Files\\Zoom\\bin\\Zoom.exe", "Zoom Meeting", fixture);
  }
  void open_live_captions() {
    open(kLiveCaptionsWindow, 0x300, "C:\\Windows\\System32\\LiveCaptions.exe", "Live captions", "live_captions");
  }

  CaptionThreadInputs inputs(settings::MeetingWatch watch) {
    CaptionThreadInputs in;
    in.open_platform = [this] {
      CaptionPlatform platform;
      platform.desktop = desktop;
      platform.processes = processes;
      platform.idle = idle;
      if (automation_available) platform.automation = std::make_unique<SharedAutomation>(bus);
      platform.live_captions = LiveCaptionsStarter{live, live, live_captions_program};
      return platform;
    };
    in.watch = watch;
    in.status = status;
    in.meeting_window = window;
    in.clock = clock;
    auto recorded = pauses;
    in.pause = [recorded](int64_t ms) { recorded->push_back(ms); };
    return in;
  }

  std::vector<json::Value> payloads(std::string_view event) const {
    std::vector<json::Value> out;
    for (const std::string& text : window->payloads(event)) out.push_back(*json::parse(text));
    return out;
  }
  std::vector<json::Value> states() const { return payloads(kMeetingStateEvent); }
  std::vector<json::Value> snapshots() const { return payloads(kMeetingSnapshotEvent); }
};

inline settings::MeetingWatch capture_on() { return settings::MeetingWatch{true, true, true, true, false}; }

// A worker that is signed in, as after the owner claim.
inline std::unique_ptr<CaptionWorker> signed_in_worker(CaptionDesk& desk, settings::MeetingWatch watch = capture_on()) {
  auto worker = std::make_unique<CaptionWorker>(desk.inputs(watch));
  worker->handle(caption_command::SignedIn{true});
  return worker;
}

// The entries of a snapshot as "slot speaker: text".
inline std::vector<std::string> entries_of(const json::Value& snapshot) {
  std::vector<std::string> out;
  for (const auto& entry : snapshot["entries"]) {
    std::string text = entry["slot"].get<std::string>() + " ";
    if (!entry["speaker"].is_null()) text += entry["speaker"].get<std::string>() + ": ";
    out.push_back(text + entry["text"].get<std::string>());
  }
  return out;
}

}  // namespace quv::app::testing
