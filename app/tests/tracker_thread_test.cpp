// The tracker thread end to end, and the interface's tracking commands that talk to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

#include "app/tests/tracker_fixture.hpp"
#include "app/tracking/interface_commands.hpp"

namespace quv::app {
namespace {

using namespace testing;
namespace message = tracker_command;
using namespace std::chrono_literals;

// A window source that other threads may count the calls of.
class CountingWindowSource : public WindowSource {
 public:
  std::atomic<int> calls{0};
  PlatformResult<std::optional<WindowSample>> foreground_sample() override {
    ++calls;
    return std::optional<WindowSample>(WindowSample{"Code.exe", "notes.md - Code", 1});
  }
};

// Holds the first sample until the test opens the gate, so that commands can queue up meanwhile.
class GateWindowSource : public WindowSource {
 public:
  std::atomic<int> calls{0};
  PlatformResult<std::optional<WindowSample>> foreground_sample() override {
    std::unique_lock lock(mutex_);
    ++calls;
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    return std::optional<WindowSample>(WindowSample{"Code.exe", "", 1});
  }
  void wait_entered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

// Waits, boundedly, until `ready` holds.
template <class Ready>
bool eventually(Ready ready, std::chrono::milliseconds limit = 3s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class TrackerThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outbox_.emplace(open_test_outbox(clock_));
    {
      auto db = outbox_->lock();
      ASSERT_TRUE(outbox_claim(*db, "user-a"));
    }
    auto window = std::make_shared<CountingWindowSource>();
    window_ = window.get();
    TrackerThreadInputs inputs{TrackerApp{store_, emitter_}, *outbox_, wake_, settings_, {}, clock_};
    inputs.open_sources = [this, window](std::function<void()> on_change) mutable {
      on_change_ = std::move(on_change);
      TrackerSources sources = FakeSources{}.make();
      sources.window.reset(new ForwardingWindow(window));
      opened_ = true;
      return sources;
    };
    auto handle = spawn_tracker_thread(std::move(inputs));
    ASSERT_TRUE(handle) << handle.error();
    handle_.emplace(std::move(*handle));
    ASSERT_TRUE(eventually([&] { return opened_.load(); }));
  }
  void TearDown() override {
    if (handle_ && !handle_->sender.is_closed()) shutdown();
  }


 public:
  class ForwardingWindow : public WindowSource {
   public:
    explicit ForwardingWindow(std::shared_ptr<WindowSource> inner) : inner_(std::move(inner)) {}
    PlatformResult<std::optional<WindowSample>> foreground_sample() override { return inner_->foreground_sample(); }

   private:
    std::shared_ptr<WindowSource> inner_;
  };

 protected:
  TrackerStatus status() { return tracker_status_snapshot(*handle_->status); }
  void shutdown() {
    auto [reply, answer] = sync::make_reply<TrackerDone>();
    ASSERT_TRUE(handle_->sender.send(message::Shutdown{std::move(reply)}));
    ASSERT_TRUE(answer.recv_timeout(3s));
  }
  std::vector<EventItem> stored() {
    auto db = outbox_->lock();
    auto rows = outbox_pending_batch(*db, "user-a", 500);
    std::vector<EventItem> items;
    if (rows) {
      for (PendingRow& row : *rows) items.push_back(std::move(row.item));
    }
    return items;
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(T0, 0);
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<UploadWake> wake_ = std::make_shared<UploadWake>();
  settings::DesktopSettings settings_;
  std::optional<Outbox> outbox_;
  CountingWindowSource* window_ = nullptr;
  std::function<void()> on_change_;
  std::atomic<bool> opened_{false};
  std::optional<TrackerHandle> handle_;
};

TEST_F(TrackerThreadTest, TracksAfterSignInAndStoresOpenSpansAtShutdown) {
  EXPECT_EQ(status(), TrackerStatus{});  // nothing is published before the first tick
  ASSERT_TRUE(handle_->sender.send(message::Session{"user-a"}));
  ASSERT_TRUE(eventually([&] { return status().session == "active"; }));
  EXPECT_EQ(status().state, TrackingState::Tracking);
  EXPECT_EQ(status().focused_app, "code");

  clock_->advance_ms(30 * kSecond);
  shutdown();
  // Both spans end at the shutdown: the window in front and the user's input are looked at once more then, and
  // the user, idle for no time, was at work until that moment.
  std::vector<EventItem> events = stored();
  ASSERT_EQ(events.size(), 2u);
  std::sort(events.begin(), events.end(), [](const EventItem& a, const EventItem& b) {
    return std::holds_alternative<DesktopWindowData>(a.data) > std::holds_alternative<DesktopWindowData>(b.data);
  });
  EXPECT_EQ(events[0].started_at_ms, T0);
  EXPECT_EQ(events[0].duration_ms, 30 * kSecond);
  EXPECT_EQ(std::get<DesktopWindowData>(events[0].data).app, "code");
  EXPECT_EQ(events[1].started_at_ms, T0);
  EXPECT_EQ(events[1].duration_ms, 30 * kSecond);
  EXPECT_EQ(std::get<DesktopAfkData>(events[1].data).status, AfkStatus::Active);
  EXPECT_EQ(status().pending_events, 2u);

  // The thread has ended: its receiver goes and every later send fails.
  ASSERT_TRUE(eventually([&] { return handle_->sender.is_closed(); }));
  EXPECT_FALSE(handle_->sender.send(message::Refresh{}));
}

TEST_F(TrackerThreadTest, SessionWatcherChangeCutsTheWaitShort) {
  ASSERT_TRUE(handle_->sender.send(message::Session{"user-a"}));
  ASSERT_TRUE(eventually([&] { return window_->calls.load() == 1; }));
  // The clock stands still, so without the watcher's refresh no block would be due again.
  ASSERT_TRUE(on_change_);
  on_change_();
  EXPECT_TRUE(eventually([&] { return window_->calls.load() == 2; }, 2s));
}

TEST(TrackerThread, CommandsQueuedTogetherAreAllHandledBeforeOneTick) {
  auto clock = std::make_shared<ManualClock>(T0, 0);
  auto outbox = open_test_outbox(clock);
  auto gate = std::make_shared<GateWindowSource>();
  TrackerThreadInputs inputs{TrackerApp{std::make_shared<MemoryStore>(), std::make_shared<RecordingEmitter>()},
                             outbox, std::make_shared<UploadWake>(), {}, {}, clock};
  inputs.open_sources = [gate](std::function<void()>) {
    TrackerSources sources = FakeSources{}.make();
    sources.window = std::make_unique<TrackerThreadTest::ForwardingWindow>(gate);
    return sources;
  };
  auto handle = spawn_tracker_thread(std::move(inputs));
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->sender.send(message::Session{"user-a"}));
  gate->wait_entered();  // the tick after sign-in is sampling the window
  // Each refresh makes the window block due again; the clock stands still, so only they can.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(handle->sender.send(message::Refresh{}));
  gate->open();
  ASSERT_TRUE(eventually([&] { return gate->calls.load() == 2; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(gate->calls.load(), 2);

  auto [reply, answer] = sync::make_reply<TrackerDone>();
  ASSERT_TRUE(handle->sender.send(message::Shutdown{std::move(reply)}));
  EXPECT_TRUE(answer.recv_timeout(3s));
}

TEST_F(TrackerThreadTest, StatusIsPublishedBeforeTheAnswerWithoutWaitingOnTheMainThread) {
  // The "main thread" is this test thread: the tray's listener posts its work to this queue, which runs only
  // after the command returns, as the framework's main loop would.
  std::mutex posted_mutex;
  std::deque<std::string> posted;
  emitter_->set_listener([&](const EmittedEvent& emitted) {
    if (emitted.event != kTrackerStatusEvent) return;
    std::lock_guard lock(posted_mutex);
    posted.push_back(emitted.payload);
  });
  ASSERT_TRUE(handle_->sender.send(message::Session{"user-a"}));
  ASSERT_TRUE(eventually([&] { return status().state == TrackingState::Tracking; }));

  auto answer = tracking_pause(handle_->sender, PauseChoice{kHour, std::nullopt, std::nullopt}, clock_->now_ms());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->state, TrackingState::Paused);
  EXPECT_EQ(answer->paused_until_ms, T0 + kHour);
  std::lock_guard lock(posted_mutex);
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back(), tracker_status_json(*answer));
  EXPECT_TRUE(wake_->try_take());
}

TEST_F(TrackerThreadTest, PrivacySetAnswersTheNormalisedListsThatPrivacyGetThenReads) {
  EXPECT_EQ(write_privacy_lists_json(privacy_get(*store_)), R"({"excluded":[],"private":[]})");
  auto answer = privacy_set(handle_->sender, settings::PrivacyLists{{"A.com", "a.com"}, {"a.com", "b.com"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(write_privacy_lists_json(*answer), R"({"excluded":["a.com"],"private":["b.com"]})");
  EXPECT_EQ(write_privacy_lists_json(privacy_get(*store_)), R"({"excluded":["a.com"],"private":["b.com"]})");
}

TEST_F(TrackerThreadTest, CommandsAfterShutdownAnswerTrackerUnavailable) {
  shutdown();
  ASSERT_TRUE(eventually([&] { return handle_->sender.is_closed(); }));
  auto paused = tracking_pause(handle_->sender, PauseChoice{kHour, std::nullopt, std::nullopt}, T0);
  ASSERT_FALSE(paused);
  EXPECT_EQ(paused.error(), kTrackerUnavailable);
  auto privacy = privacy_set(handle_->sender, settings::PrivacyLists{{"a.com"}, {}});
  ASSERT_FALSE(privacy);
  EXPECT_EQ(privacy.error(), kTrackerUnavailable);
  places_set(handle_->sender, settings::PlaceList{{}, true});  // lost, silently
}

}  // namespace
}  // namespace quv::app
