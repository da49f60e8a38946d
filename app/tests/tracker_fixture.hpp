// A tracker on fake sources, a clock the test moves, an outbox in a fresh directory, a settings store that
// records its writes, and an emitter that records its events.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/tracking/recording_emitter.hpp"
#include "app/tracking/tracker.hpp"
#include "app/tracking/tracker_thread.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/testing/fake_sources.hpp"
#include "quv-core/testing/memory_store.hpp"

namespace quv::app::testing {

using quv::fake::MemoryStore;

constexpr int64_t T0 = 1'714'550'400'000;  // 2024-05-01T08:00:00.000Z
constexpr int64_t kSecond = 1'000;
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 86'400'000;

inline std::filesystem::path fresh_directory() {
  static std::atomic<int> counter{0};
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("quv-tracker-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path);
  return path;
}

inline Outbox open_test_outbox(std::shared_ptr<Clock> clock) {
  auto opened = open_outbox(fresh_directory(), std::move(clock), std::make_shared<SeededRandom>(7));
  if (!opened) ADD_FAILURE() << opened.error().text();
  return std::move(*opened);
}

inline std::shared_ptr<TrackerStatusSlot> new_slot() { return std::make_shared<TrackerStatusSlot>(); }

// Fake sources and the handles the test keeps on them.
struct FakeSources {
  quv::fake::FakeWindowSource* window = nullptr;
  quv::fake::FakeSessionSource* session = nullptr;
  quv::fake::FakeMediaSource* media = nullptr;
  quv::fake::FakeWifiSource* wifi = nullptr;

  TrackerSources make() {
    auto w = std::make_unique<quv::fake::FakeWindowSource>();
    auto s = std::make_unique<quv::fake::FakeSessionSource>();
    auto m = std::make_unique<quv::fake::FakeMediaSource>();
    auto f = std::make_unique<quv::fake::FakeWifiSource>();
    window = w.get();
    session = s.get();
    media = m.get();
    wifi = f.get();
    window->result = std::optional<WindowSample>(WindowSample{"Code.exe", "notes.md - Code", 1});
    return TrackerSources{std::move(w), std::move(s), std::move(m), std::move(f)};
  }
};

class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outbox_.emplace(open_test_outbox(clock_));
    sources_ = fakes_.make();
    tracker_.emplace(make_tracker(TrackerApp{store_, emitter_}, *outbox_, wake_, slot_, clock_, settings_, T0));
  }

  // Rebuilds the tracker from other settings read at start.
  void restart_with(const settings::DesktopSettings& stored) {
    settings_ = stored;
    tracker_.emplace(make_tracker(TrackerApp{store_, emitter_}, *outbox_, wake_, slot_, clock_, settings_,
                                  clock_->now_ms()));
  }

  Tracker& tracker() { return *tracker_; }
  TrackerState& state() { return tracker_->state; }
  int64_t now() const { return clock_->now_ms(); }
  void advance(int64_t ms) { clock_->advance_ms(ms); }

  // A tick at the clock's time and everything the thread does after it.
  TickResult tick() {
    TickResult result = tracker_tick(tracker_->state, sources_, now());
    TickResult copy = result;
    after_tick(*tracker_, result, now());
    return copy;
  }
  // Ticks every five seconds for `ms`.
  void track_for(int64_t ms) {
    for (int64_t passed = 0; passed < ms; passed += 5 * kSecond) {
      advance(5 * kSecond);
      tick();
    }
  }

  bool handle(TrackerCommand command) { return handle_tracker_command(*tracker_, std::move(command)); }
  void sign_in(std::string user) {
    claim(user);
    handle(tracker_command::Session{std::move(user)});
  }
  void claim(std::string_view user) {
    auto db = outbox_->lock();
    ASSERT_TRUE(outbox_claim(*db, user));
  }
  TrackerStatus pause_until(int64_t until) {
    auto [reply, answer] = sync::make_reply<TrackerStatus>();
    EXPECT_TRUE(handle(tracker_command::PauseUntil{until, std::move(reply)}));
    auto status = answer.try_recv();
    EXPECT_TRUE(status);
    return status ? *status : TrackerStatus{};
  }

  // The stored events of `user`, oldest first.
  std::vector<EventItem> stored(std::string_view user) {
    auto db = outbox_->lock();
    auto rows = outbox_pending_batch(*db, user, 500);
    std::vector<EventItem> items;
    if (rows) {
      for (PendingRow& row : *rows) items.push_back(std::move(row.item));
    }
    return items;
  }
  int64_t pending_count() {
    auto db = outbox_->lock();
    auto count = outbox_pending_count(*db);
    return count ? *count : -1;
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(T0, 0);
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<UploadWake> wake_ = std::make_shared<UploadWake>();
  std::shared_ptr<TrackerStatusSlot> slot_ = new_slot();
  settings::DesktopSettings settings_;
  std::optional<Outbox> outbox_;
  FakeSources fakes_;
  TrackerSources sources_;
  std::optional<Tracker> tracker_;
};

}  // namespace quv::app::testing
