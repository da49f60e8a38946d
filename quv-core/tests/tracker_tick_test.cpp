// The tick and its rules, driven by the scriptable sources and times chosen by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quv-core/testing/fake_sources.hpp"
#include "quv-core/os/tracker_rules.hpp"
#include "quv-core/os/tracker_tick.hpp"

namespace quv {
namespace {

using fake::FakeMediaSource;
using fake::FakeSessionSource;
using fake::FakeWifiSource;
using fake::FakeWindowSource;

constexpr int64_t T0 = 1'700'000'000'000;
constexpr int64_t kSecond = 1'000;
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 86'400'000;

// One piece in a form that reads well in a failure: kind and its main value, start and end.
struct Piece {
  std::string what;
  int64_t start = 0;
  int64_t end = 0;
  bool operator==(const Piece&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Piece& piece) {
    return out << piece.what << " " << (piece.start - T0) << ".." << (piece.end - T0);
  }
};

std::string describe(const EventData& data) {
  if (auto* window = std::get_if<DesktopWindowData>(&data)) {
    std::string text = "window " + window->app;
    if (window->domain) text += " @" + *window->domain;
    for (const std::string& keyword : window->title_keywords) text += " #" + keyword;
    if (window->monitor != 1) text += " m" + std::to_string(window->monitor);
    return text;
  }
  if (auto* away = std::get_if<DesktopAfkData>(&data)) return std::string(afk_status_name(away->status));
  if (auto* call = std::get_if<DesktopCallData>(&data)) {
    return "call " + call->app + (call->mic ? " mic" : "") + (call->camera ? " camera" : "");
  }
  return "place " + std::get<PlaceEventData>(data).place_id.value_or("-");
}

std::vector<Piece> pieces(const std::vector<NewEvent>& events) {
  std::vector<Piece> out;
  for (const NewEvent& event : events) {
    out.push_back(Piece{describe(event.data), event.started_at_ms, event.started_at_ms + event.duration_ms});
  }
  return out;
}

Piece at(std::string what, int64_t start, int64_t end) { return Piece{std::move(what), T0 + start, T0 + end}; }

class TickTest : public ::testing::Test {
 protected:
  TickTest() {
    auto window = std::make_unique<FakeWindowSource>();
    auto session = std::make_unique<FakeSessionSource>();
    auto media = std::make_unique<FakeMediaSource>();
    auto wifi = std::make_unique<FakeWifiSource>();
    window_ = window.get();
    session_ = session.get();
    media_ = media.get();
    wifi_ = wifi.get();
    sources_ = TrackerSources{std::move(window), std::move(session), std::move(media), std::move(wifi)};
    state_.enabled = true;
    show("Code.exe", "notes.md - Code");
  }

  void show(std::string app, std::string title, uint8_t monitor = 1) {
    window_->result = std::optional<WindowSample>(WindowSample{std::move(app), std::move(title), monitor});
  }
  void idle_for(int64_t ms) { session_->idle = static_cast<uint64_t>(ms); }

  TickResult tick(int64_t offset) {
    TickResult result = tracker_tick(state_, sources_, T0 + offset);
    all_.insert(all_.end(), result.events.begin(), result.events.end());
    return result;
  }
  // Ticks every five seconds from `from` to `to` (both included).
  void run(int64_t from, int64_t to) {
    for (int64_t t = from; t <= to; t += 5 * kSecond) tick(t);
  }
  std::vector<Piece> of(std::string_view prefix) const {
    std::vector<Piece> out;
    for (const Piece& piece : pieces(all_)) {
      if (piece.what.rfind(prefix, 0) == 0) out.push_back(piece);
    }
    return out;
  }

  TrackerState state_ = make_tracker_state(T0);
  TrackerSources sources_;
  FakeWindowSource* window_;
  FakeSessionSource* session_;
  FakeMediaSource* media_;
  FakeWifiSource* wifi_;
  std::vector<NewEvent> all_;
};

TEST_F(TickTest, DisabledTickOnlyReArmsAndFlushesEveryMinute) {
  state_.enabled = false;
  std::vector<int64_t> flushed;
  for (int64_t t = 0; t <= 130 * kSecond; t += 5 * kSecond) {
    TickResult result = tick(t);
    EXPECT_TRUE(result.events.empty());
    EXPECT_TRUE(result.errors.empty());
    if (result.flush) flushed.push_back(t);
    EXPECT_EQ(result.next_due_ms, T0 + t + 5 * kSecond);
  }
  EXPECT_EQ(flushed, (std::vector<int64_t>{0, 60 * kSecond, 120 * kSecond}));
  EXPECT_EQ(window_->calls, 0);
  EXPECT_EQ(session_->state_calls, 0);
  EXPECT_EQ(media_->calls, 0);
}

TEST_F(TickTest, FirstRunningTickSamplesEveryBlockButTheFlushWaits) {
  state_.flush_schedule.due_ms = T0 + 40 * kSecond;
  state_.call_schedule.due_ms = T0 + 8 * kSecond;
  state_.places_on = true;
  state_.places = {{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", {"Office"}}};
  TickResult first = tick(0);
  EXPECT_EQ(state_.tracking_since_ms, T0);
  EXPECT_EQ(window_->calls, 1);
  EXPECT_EQ(media_->calls, 1);
  EXPECT_EQ(wifi_->calls, 1);
  EXPECT_FALSE(first.flush);
  EXPECT_EQ(state_.flush_schedule.due_ms, T0 + 40 * kSecond);
  EXPECT_EQ(first.next_due_ms, T0 + 5 * kSecond);
}

TEST_F(TickTest, WindowSpanIsCutWhenTheApplicationChanges) {
  run(0, 10 * kSecond);
  show("firefox.exe", "https://github.com/quv/desktop - Mozilla Firefox", 2);
  run(15 * kSecond, 20 * kSecond);
  show("Code.exe", "notes.md - Code");
  tick(25 * kSecond);
  EXPECT_EQ(of("window"), (std::vector<Piece>{at("window code", 0, 15 * kSecond),
                                              at("window firefox @github.com m2", 15 * kSecond, 25 * kSecond)}));
}

TEST_F(TickTest, UnchangedWindowIsCutIntoMinutePiecesWithoutHolesOrOverlaps) {
  run(0, 3 * kMinute);
  const std::vector<Piece> window = of("window");
  ASSERT_GE(window.size(), 3u);
  EXPECT_EQ(window.front().start, T0);
  for (size_t i = 0; i < window.size(); ++i) {
    EXPECT_LE(window[i].end - window[i].start, kMinute) << window[i];
    if (i > 0) {
      EXPECT_EQ(window[i].start, window[i - 1].end);
    }
  }
  EXPECT_EQ(window.back().end, T0 + 3 * kMinute);
}

TEST_F(TickTest, HeldUpThreadClosesTheSpanAtTheEarlierTick) {
  run(0, 10 * kSecond);
  tick(100 * kSecond);
  tick(105 * kSecond);
  state_.enabled = false;
  tick(110 * kSecond);
  EXPECT_EQ(of("window"), (std::vector<Piece>{at("window code", 0, 10 * kSecond),
                                              at("window code", 100 * kSecond, 110 * kSecond)}));
  // An active span ends at the last confirmed input, here the tick at 105 s.
  EXPECT_EQ(of("active"), (std::vector<Piece>{at("active", 0, 10 * kSecond),
                                              at("active", 100 * kSecond, 105 * kSecond)}));
}

TEST_F(TickTest, ClockSetBackRunsEveryBlockAtOnceAndNoPieceReachesPastTheChange) {
  run(0, 20 * kSecond);
  const int window_calls = window_->calls;
  const int media_calls = media_->calls;
  TickResult result = tick(20 * kSecond - kHour);
  EXPECT_EQ(window_->calls, window_calls + 1);
  EXPECT_EQ(media_->calls, media_calls + 1);
  EXPECT_TRUE(result.flush);
  for (const Piece& piece : pieces(all_)) EXPECT_LE(piece.end, T0 + 20 * kSecond) << piece;
  EXPECT_EQ(of("window"), (std::vector<Piece>{at("window code", 0, 20 * kSecond)}));
  EXPECT_EQ(of("active"), (std::vector<Piece>{at("active", 0, 20 * kSecond)}));
  EXPECT_EQ(state_.window_schedule.due_ms, T0 + 25 * kSecond - kHour);
}

TEST(PruneBeforeStart, DropsAndClipsPiecesBeforeTheStart) {
  auto piece = [](int64_t start, int64_t end) { return NewEvent{start, end - start, DesktopAfkData{}}; };
  const std::vector<NewEvent> pruned =
      prune_before_start({piece(0, 1'000), piece(500, 1'500), piece(2'000, 3'000)}, 1'000);
  EXPECT_EQ(pruned, (std::vector<NewEvent>{piece(1'000, 1'500), piece(2'000, 3'000)}));
}

TEST_F(TickTest, FlushTwiceAtOneTimeAndCloseOnEmptyStateGiveNothing) {
  run(0, 20 * kSecond);
  EXPECT_FALSE(flush_open_spans(state_, T0 + 22 * kSecond).empty());
  EXPECT_TRUE(flush_open_spans(state_, T0 + 22 * kSecond).empty());

  TrackerState empty = make_tracker_state(T0);
  EXPECT_TRUE(close_open_spans(empty, T0 + kMinute).empty());
  EXPECT_FALSE(empty.away.status);
  EXPECT_FALSE(empty.window.open);
}

TEST_F(TickTest, PauseClosesOpenSpansOnceAndLaterPausedTicksGiveNothing) {
  idle_for(3 * kSecond);
  run(0, 20 * kSecond);
  state_.pause = settings::StoredPause{true, T0 + kHour, T0 + 21 * kSecond, true};
  TickResult paused = tick(25 * kSecond);
  // The active span ends at its last confirmed input, the window span at the paused tick.
  EXPECT_EQ(pieces(paused.events),
            (std::vector<Piece>{at("active", 0, 17 * kSecond), at("window code", 0, 25 * kSecond)}));
  EXPECT_FALSE(state_.started);
  EXPECT_TRUE(tick(30 * kSecond).events.empty());
  EXPECT_EQ(window_->calls, 5);
}

TEST_F(TickTest, PauseEndIsCappedAndExpiresOnTheTickThatReachesIt) {
  struct Case {
    std::optional<int64_t> until;
    bool paused_after;
    std::optional<int64_t> until_after;
  };
  const int64_t now = 10 * kSecond;
  const Case cases[] = {
      {std::nullopt, true, T0 + now + PAUSE_LIMIT_MS},
      {T0 + now + 7 * kDay, true, T0 + now + PAUSE_LIMIT_MS},
      {T0 + now + kHour, true, T0 + now + kHour},
      {T0 + now, false, std::nullopt},
  };
  for (const Case& c : cases) {
    state_ = make_tracker_state(T0);
    state_.enabled = true;
    state_.pause = settings::StoredPause{true, c.until, T0, false};
    const int calls = window_->calls;
    tick(now);
    EXPECT_EQ(state_.pause.paused, c.paused_after);
    EXPECT_EQ(state_.pause.until_ms, c.until_after);
    if (!c.paused_after) {
      EXPECT_EQ(state_.pause, (settings::StoredPause{false, std::nullopt, T0 + now, true}));
      EXPECT_EQ(window_->calls, calls + 1);  // the same tick tracks
    }
  }
}

TEST_F(TickTest, LockFlushesOpenSpansOncePerLockedPeriod) {
  run(0, 20 * kSecond);
  session_->state = SessionState::Locked;
  EXPECT_TRUE(tick(25 * kSecond).flush);
  EXPECT_FALSE(tick(30 * kSecond).flush);
  EXPECT_FALSE(state_.window_cache);
  session_->state = SessionState::Active;
  EXPECT_FALSE(tick(35 * kSecond).flush);
  session_->state = SessionState::Locked;
  EXPECT_TRUE(tick(40 * kSecond).flush);
}

TEST_F(TickTest, IdleLimitDecidesActiveOrAway) {
  const struct {
    int64_t idle;
    std::optional<AfkStatus> status;
  } cases[] = {{179'999, AfkStatus::Active}, {180'000, AfkStatus::Afk}};
  for (const auto& c : cases) {
    state_ = make_tracker_state(T0);
    state_.enabled = true;
    idle_for(c.idle);
    tick(0);
    EXPECT_EQ(state_.away.status, c.status) << c.idle;
  }
}

TEST_F(TickTest, GoingAwayStartsTheAwaySpanAtTheLastInput) {
  // Input until 10:00:00 (t = 60 s); the first block after 10:03:00 sees the idle limit passed.
  int64_t t = 0;
  for (; t <= 60 * kSecond; t += 5 * kSecond) {
    idle_for(0);
    tick(t);
  }
  for (; t <= 245 * kSecond; t += 5 * kSecond) {
    idle_for(t - 60 * kSecond);
    tick(t);
  }
  state_.enabled = false;
  tick(t);
  EXPECT_EQ(of("active"), (std::vector<Piece>{at("active", 0, 60 * kSecond)}));
  const std::vector<Piece> afk = of("afk");
  ASSERT_FALSE(afk.empty());
  EXPECT_EQ(afk.front().start, T0 + 60 * kSecond);
  for (size_t i = 1; i < afk.size(); ++i) EXPECT_EQ(afk[i].start, afk[i - 1].end);
  EXPECT_EQ(afk.back().end, T0 + t);
}

TEST_F(TickTest, ComingBackStartsTheActiveSpanAtTheFirstInput) {
  idle_for(5 * kMinute);
  run(0, 20 * kMinute);
  idle_for(5 * kSecond);  // input at 20:00, noticed by the block at 20:05
  tick(20 * kMinute + 5 * kSecond);
  EXPECT_EQ(of("afk").back(), at("afk", 20 * kMinute - kMinute, 20 * kMinute));
  EXPECT_EQ(state_.away.status, AfkStatus::Active);
  EXPECT_EQ(state_.away.started_at_ms, T0 + 20 * kMinute);
}

TEST_F(TickTest, LockingTwoMinutesAfterTheLastInput) {
  run(0, 30 * kSecond);  // last input at 30 s
  for (int64_t t = 35 * kSecond; t <= 150 * kSecond; t += 5 * kSecond) {
    idle_for(t - 30 * kSecond);
    tick(t);
  }
  session_->state = SessionState::Locked;
  idle_for(125 * kSecond);
  tick(155 * kSecond);
  EXPECT_EQ(of("active"), (std::vector<Piece>{at("active", 0, 30 * kSecond)}));
  EXPECT_EQ(of("afk"), (std::vector<Piece>{at("afk", 30 * kSecond, 155 * kSecond)}));
  EXPECT_EQ(of("window").back().end, T0 + 155 * kSecond);
  EXPECT_FALSE(state_.window.open);
  EXPECT_EQ(state_.away.status, AfkStatus::Locked);
  EXPECT_FALSE(state_.window_cache);
}

TEST_F(TickTest, SuspendBecomesAsleepPiecesOfAtMostADayOverTheLastWeek) {
  const struct {
    int64_t length;
    std::vector<int64_t> piece_lengths;
  } cases[] = {
      {36 * kHour, {24 * kHour, 12 * kHour}},
      {10 * kDay, std::vector<int64_t>(7, kDay)},
  };
  for (const auto& c : cases) {
    TrackerState state = make_tracker_state(T0);
    TickResult result;
    const int64_t resume = T0 + 20 * kDay;
    session_->sleep = SleepInterval{resume - c.length, resume};
    run_window_block(state, sources_, resume + kSecond, result);
    std::vector<int64_t> lengths;
    int64_t end = 0;
    for (const Piece& piece : pieces(result.events)) {
      if (piece.what != "asleep") continue;
      lengths.push_back(piece.end - piece.start);
      end = piece.end;
    }
    EXPECT_EQ(lengths, c.piece_lengths);
    EXPECT_EQ(end, resume);
  }
}

TEST_F(TickTest, SuspendWhileActiveEndsTheActivePieceAtTheSuspend) {
  idle_for(2 * kSecond);
  run(0, 20 * kSecond);  // last confirmed activity at 18 s, last tick 20 s
  session_->sleep = SleepInterval{T0 + 25 * kSecond, T0 + kHour};
  idle_for(0);
  tick(kHour + kSecond);
  EXPECT_EQ(of("active").back(), at("active", 0, 18 * kSecond));
  EXPECT_EQ(of("afk"), (std::vector<Piece>{at("afk", 18 * kSecond, 20 * kSecond)}));
  EXPECT_EQ(of("asleep"), (std::vector<Piece>{at("asleep", 25 * kSecond, kHour)}));
}

TEST_F(TickTest, SuspendBeforeTrackingStartedIsPruned) {
  session_->sleep = SleepInterval{T0 - 2 * kHour, T0 - kHour};
  EXPECT_TRUE(tick(0).events.empty());
}

TEST_F(TickTest, UnreadableSessionClosesTheActiveSpanAtItsLastConfirmedActivity) {
  idle_for(5 * kSecond);
  run(0, 30 * kSecond);
  session_->state = unexpected(PlatformError::unavailable("WTSQuerySessionInformationW"));
  TickResult failed = tick(35 * kSecond);
  EXPECT_EQ(of("active"), (std::vector<Piece>{at("active", 0, 25 * kSecond)}));
  EXPECT_FALSE(state_.away.status);
  EXPECT_FALSE(state_.session);
  ASSERT_EQ(failed.errors.size(), 1u);
  EXPECT_EQ(failed.errors[0].message(), "idle: unavailable: WTSQuerySessionInformationW");
  tick(40 * kSecond);
  EXPECT_FALSE(state_.away.status);
}

TEST_F(TickTest, UnreadableIdleTimeWhileActiveIsAnIdleError) {
  session_->idle = unexpected(PlatformError::unavailable("GetLastInputInfo"));
  TickResult result = tick(0);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].message(), "idle: unavailable: GetLastInputInfo");
  EXPECT_FALSE(state_.away.status);
  EXPECT_TRUE(state_.window.open);  // the window is still sampled
}

TEST_F(TickTest, PrivacyAndKeywordsShapeTheWindowData) {
  const struct {
    std::string app;
    std::string title;
    uint8_t monitor;
    std::optional<std::string> data;  // none: no window span
  } cases[] = {
      {"Slack.exe", "general", 1, std::nullopt},
      {"Signal.exe", "Budget review", 1, "window private"},
      {"firefox.exe", "https://mail.example.com/inbox - Firefox", 1, std::nullopt},
      {"firefox.exe", "https://news.example.org/ - Firefox", 1, "window private"},
      {"firefox.exe", "https://quv.app/budget review - Firefox", 3, "window firefox @quv.app #Budget m3"},
      {"Code.exe", "Budget review", 0, "window code #Budget"},
      {"Code.exe", "Budget review", 20, "window code #Budget m16"},
      {"   ", "Budget review", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    state_ = make_tracker_state(T0);
    state_.enabled = true;
    state_.privacy = merge_privacy_lists({"slack", "example.com"}, {"signal", "example.org"});
    state_.keywords = normalize_keywords({"Budget"});
    show(c.app, c.title, c.monitor);
    tick(0);
    if (c.data) {
      ASSERT_TRUE(state_.window.open) << c.app;
      EXPECT_EQ(describe(state_.window.open->data), *c.data);
    } else {
      EXPECT_FALSE(state_.window.open) << c.app << " " << c.title;
    }
  }
}

TEST_F(TickTest, ExcludedApplicationInFrontClosesTheWindowSpan) {
  state_.privacy = merge_privacy_lists({"slack"}, {});
  run(0, 10 * kSecond);
  show("slack.exe", "general");
  run(15 * kSecond, 30 * kSecond);
  EXPECT_EQ(of("window"), (std::vector<Piece>{at("window code", 0, 15 * kSecond)}));
  ASSERT_TRUE(state_.window_cache);
  EXPECT_EQ(state_.window_cache->app, "slack");
}

TEST_F(TickTest, CallsComeFromMicrophoneAndCameraUse) {
  const struct {
    MediaUse use;
    std::optional<std::string> call;
  } cases[] = {
      {{{"Teams.exe"}, true, false}, "call teams mic"},
      {{{"explorer.exe", "chrome.exe", "Zoom.exe"}, true, true}, "call zoom mic camera"},
      {{{"msedge.exe"}, false, true}, "call msedge camera"},
      {{{"obs64.exe"}, true, false}, std::nullopt},
      {{{"Teams.exe"}, false, false}, std::nullopt},
      {{{"Signal.exe"}, true, false}, "call private mic"},
      {{{"Slack.exe"}, true, false}, std::nullopt},
  };
  for (const auto& c : cases) {
    state_ = make_tracker_state(T0);
    state_.enabled = true;
    state_.privacy = merge_privacy_lists({"slack"}, {"signal"});
    media_->result = c.use;
    tick(0);
    if (c.call) {
      ASSERT_TRUE(state_.call.open);
      EXPECT_EQ(describe(state_.call.open->data), *c.call);
    } else {
      EXPECT_FALSE(state_.call.open) << (c.use.apps.empty() ? "" : c.use.apps[0]);
    }
  }
}

// The programs of a Debian desktop under the names their processes run by: browsers give their site, call programs
// their calls, and a privacy entry typed as a program's short name ("vivaldi", "signal") covers its process name.
TEST_F(TickTest, DebianProcessNamesAreTheBrowsersAndCallProgramsTheyRun) {
  const struct {
    std::string process;
    std::string title;
    bool mic;
    std::optional<std::string> window;  // none: no window span
    std::optional<std::string> call;    // none: no call span
  } cases[] = {
      {"firefox-esr", "Inbox - https://mail.quv.app/ - Mozilla Firefox", false, "window firefox-esr @mail.quv.app",
       std::nullopt},
      {"chromium", "quv.app/today - Chromium", true, "window chromium @quv.app", "call chromium mic"},
      {"chrome", "https://meet.quv.app/x - Google Chrome", true, "window chrome @meet.quv.app", "call chrome mic"},
      {"epiphany", "https://quv.app/", false, "window epiphany @quv.app", std::nullopt},
      {"zoom", "Zoom Meeting quv.app", true, "window zoom", "call zoom mic"},
      {"skypeforlinux", "Skype", true, "window skypeforlinux", "call skypeforlinux mic"},
      {"teams-for-linux", "Microsoft Teams", true, "window teams-for-linux", "call teams-for-linux mic"},
      {"vivaldi-bin", "docs.quv.app - Vivaldi", true, std::nullopt, std::nullopt},
      {"signal-desktop", "Signal", true, std::nullopt, std::nullopt},
      {"telegram-desktop", "Telegram", true, "window private", "call private mic"},
      // Not a browser: a host in its title is no site.
      {"gedit", "notes quv.app", false, "window gedit", std::nullopt},
  };
  for (const auto& c : cases) {
    state_ = make_tracker_state(T0);
    state_.enabled = true;
    state_.privacy = merge_privacy_lists({"vivaldi", "signal"}, {"telegram"});
    show(c.process, c.title);
    media_->result = MediaUse{{c.process}, c.mic, false};
    tick(0);
    if (c.window) {
      ASSERT_TRUE(state_.window.open) << c.process;
      EXPECT_EQ(describe(state_.window.open->data), *c.window);
    } else {
      EXPECT_FALSE(state_.window.open) << c.process;
    }
    if (c.call) {
      ASSERT_TRUE(state_.call.open) << c.process;
      EXPECT_EQ(describe(state_.call.open->data), *c.call);
    } else {
      EXPECT_FALSE(state_.call.open) << c.process;
    }
  }
}

TEST_F(TickTest, BrowserCallTakesTheSiteOfTheBrowserInFront) {
  state_.privacy = merge_privacy_lists({"meet.example.com"}, {});
  show("chrome.exe", "https://meet.example.com/abc - Google Chrome");
  media_->result = MediaUse{{"chrome.exe"}, true, true};
  tick(0);
  EXPECT_FALSE(state_.call.open);
  EXPECT_FALSE(state_.window.open);
}

TEST_F(TickTest, CallSpanEndsWhenTheMicrophoneIsReleasedAndFailuresAreReported) {
  media_->result = MediaUse{{"Teams.exe"}, true, false};
  run(0, 20 * kSecond);
  media_->result = unexpected(PlatformError::not_implemented());
  TickResult failed = tick(30 * kSecond);
  EXPECT_EQ(of("call"), (std::vector<Piece>{at("call teams mic", 0, 30 * kSecond)}));
  ASSERT_EQ(failed.errors.size(), 1u);
  EXPECT_EQ(failed.errors[0].message(), "microphone and camera: not implemented on this platform yet");
}

TEST_F(TickTest, PlacesComeFromTheWifiReading) {
  const std::string office = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
  const std::string home = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c";
  const struct {
    bool on;
    PlatformResult<WifiReading> reading;
    std::optional<std::string> place;
    bool asked;
    bool error;
  } cases[] = {
      {true, WifiReading{"Office", WifiAccess::Granted}, office, true, false},
      {true, WifiReading{"Shared", WifiAccess::Granted}, office, true, false},  // first place wins
      {true, WifiReading{"office", WifiAccess::Granted}, std::nullopt, true, false},
      {true, WifiReading{std::nullopt, WifiAccess::Granted}, std::nullopt, true, false},
      {true, unexpected(PlatformError::permission_denied()), std::nullopt, true, true},
      {false, WifiReading{"Office", WifiAccess::Granted}, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    state_ = make_tracker_state(T0);
    state_.enabled = true;
    state_.places_on = c.on;
    state_.places = {{office, {"Office", "Shared"}}, {home, {"Home", "Shared"}}};
    state_.wifi_reading = WifiReading{"stale", WifiAccess::Granted};
    wifi_->result = c.reading;
    const int calls = wifi_->calls;
    TickResult result = tick(0);
    EXPECT_EQ(wifi_->calls - calls, c.asked ? 1 : 0);
    EXPECT_EQ(result.errors.size(), c.error ? 1u : 0u);
    if (c.reading && c.asked) {
      EXPECT_EQ(state_.wifi_reading, *c.reading);
    } else {
      EXPECT_FALSE(state_.wifi_reading);
    }
    if (c.place) {
      ASSERT_TRUE(state_.place.open);
      EXPECT_EQ(state_.place.open->data.place_id, c.place);
    } else {
      EXPECT_FALSE(state_.place.open);
    }
  }
}

TEST_F(TickTest, ErrorsComeInTheOrderMet) {
  session_->state = unexpected(PlatformError::not_implemented());
  window_->result = unexpected(PlatformError::unavailable("GetForegroundWindow"));
  media_->result = unexpected(PlatformError::not_implemented());
  state_.places_on = true;
  state_.places = {{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", {"Office"}}};
  wifi_->result = unexpected(PlatformError::not_implemented());
  std::vector<std::string> messages;
  for (const SourceError& error : tick(0).errors) messages.push_back(error.message());
  EXPECT_EQ(messages, (std::vector<std::string>{"idle: not implemented on this platform yet",
                                                "window: unavailable: GetForegroundWindow",
                                                "microphone and camera: not implemented on this platform yet",
                                                "Wi-Fi: not implemented on this platform yet"}));
}

}  // namespace
}  // namespace quv
