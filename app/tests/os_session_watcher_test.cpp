#include <gtest/gtest.h>

#include <atomic>

#include "app/platform/fake/fake_session.hpp"
#include "app/platform/os_session.hpp"
#include "app/platform/session.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {
namespace {

using fake::FakeIdleReader;
using fake::FakeSessionNotifications;
using Start = FakeSessionNotifications::Start;

constexpr std::string_view kUnavailable = "session watcher unavailable: lock and sleep come from idle only";

int count_unavailable(const log::Capture& capture) {
  int count = 0;
  for (const auto& record : capture.records()) {
    if (record.level == log::Level::Warn && record.target == kSessionLogTarget && record.message == kUnavailable) {
      ++count;
    }
  }
  return static_cast<int>(capture.records().size()) == count ? count : -1;  // nothing else is logged
}

// Each test has its own watcher: the process-wide one is created once per process.
struct Watched {
  explicit Watched(Start start = Start::Running, bool locked = false)
      : notifications(std::make_shared<FakeSessionNotifications>(start, locked)) {
    state = watcher.start(notifications, [this] { ++refreshes; }, [this] { return clock_ms.load(); });
  }
  ~Watched() { notifications->stop(); }

  OsSessionWatcher watcher;
  std::shared_ptr<FakeSessionNotifications> notifications;
  std::shared_ptr<SessionWatchState> state;
  std::atomic<int> refreshes{0};
  std::atomic<int64_t> clock_ms{0};
};

TEST(OsSessionWatcher, LockAndUnlockReachTheSessionSourceWithARefreshEach) {
  log::Capture capture;
  Watched watched;
  WatchedSessionSource source(std::make_shared<FakeIdleReader>(), watched.state);
  EXPECT_EQ(*source.session_state(), SessionState::Active);

  watched.notifications->inject(OsSessionMessage::Lock);
  EXPECT_EQ(*source.session_state(), SessionState::Locked);
  EXPECT_EQ(watched.refreshes, 1);
  watched.notifications->inject(OsSessionMessage::Unlock);
  EXPECT_EQ(*source.session_state(), SessionState::Active);
  EXPECT_EQ(watched.refreshes, 2);
  EXPECT_EQ(count_unavailable(capture), 0);
}

TEST(OsSessionWatcher, PairsResumesWithTheLastSuspendAndKeepsTheLatestInterval) {
  Watched watched;
  WatchedSessionSource source(std::make_shared<FakeIdleReader>(), watched.state);

  watched.clock_ms = 1'000;
  watched.notifications->inject(OsSessionMessage::Suspend);
  EXPECT_EQ(*source.session_state(), SessionState::Asleep);
  watched.clock_ms = 61'000;
  watched.notifications->inject(OsSessionMessage::ResumeSuspend);
  watched.clock_ms = 62'000;
  watched.notifications->inject(OsSessionMessage::ResumeAutomatic);  // announced twice: one interval
  EXPECT_EQ(watched.refreshes, 2);
  EXPECT_EQ(*source.session_state(), SessionState::Active);
  EXPECT_EQ(source.take_sleep_interval(), (SleepInterval{1'000, 61'000}));
  EXPECT_EQ(source.take_sleep_interval(), std::nullopt);

  // Two cycles before the tracker takes anything: only the second remains.
  for (int64_t start : {100'000, 200'000}) {
    watched.clock_ms = start;
    watched.notifications->inject(OsSessionMessage::Suspend);
    watched.clock_ms = start + 5'000;
    watched.notifications->inject(OsSessionMessage::ResumeAutomatic);
  }
  EXPECT_EQ(source.take_sleep_interval(), (SleepInterval{200'000, 205'000}));
  EXPECT_EQ(watched.refreshes, 6);
}

TEST(OsSessionWatcher, StartsOnceAndKeepsTheFirstCallback) {
  Watched watched;
  int later_refreshes = 0;
  auto again = watched.watcher.start(std::make_shared<FakeSessionNotifications>(), [&] { ++later_refreshes; });
  EXPECT_EQ(again, watched.state);
  watched.notifications->inject(OsSessionMessage::Lock);
  EXPECT_EQ(watched.refreshes, 1);
  EXPECT_EQ(later_refreshes, 0);
}

TEST(OsSessionWatcher, StartedWhileLockedReportsLocked) {
  Watched watched(Start::Running, /*locked=*/true);
  EXPECT_EQ(watched.state->session_state(), SessionState::Locked);
}

TEST(OsSessionWatcher, AFailedStartLogsOneWarningAndTheTrackerCarriesOn) {
  for (Start start : {Start::SetupFails, Start::EndsWithoutFlag}) {
    log::Capture capture;
    Watched watched(start);
    EXPECT_EQ(count_unavailable(capture), 1);
    EXPECT_EQ(watched.state->session_state(), SessionState::Active);
    EXPECT_EQ(watched.state->take_sleep_interval(), std::nullopt);
  }
  log::Capture capture;
  Watched locked(Start::SetupFails, /*locked=*/true);
  EXPECT_EQ(locked.state->session_state(), SessionState::Locked);
}

TEST(OsSessionWatcher, WithoutLockReportsSuspendAndResumeStillArrive) {
  log::Capture capture;
  Watched watched(Start::NotRegistered);
  EXPECT_EQ(count_unavailable(capture), 1);
  watched.clock_ms = 10;
  watched.notifications->inject(OsSessionMessage::Suspend);
  watched.clock_ms = 30;
  watched.notifications->inject(OsSessionMessage::ResumeSuspend);
  EXPECT_EQ(watched.state->take_sleep_interval(), (SleepInterval{10, 30}));
}

TEST(WatchedSessionSource, IdleTimeAndItsFailureComeFromTheReader) {
  auto idle = std::make_shared<FakeIdleReader>();
  WatchedSessionSource source(idle, std::make_shared<SessionWatchState>(false));
  idle->result = uint64_t{42'000};
  EXPECT_EQ(*source.idle_ms(), 42'000u);
  idle->result = unexpected(PlatformError::unavailable("GetLastInputInfo"));
  ASSERT_FALSE(source.idle_ms().has_value());
  EXPECT_EQ((SourceError{SourceKind::Idle, source.idle_ms().error()}.message()),
            "idle: unavailable: GetLastInputInfo");
}

}  // namespace
}  // namespace quv::app
