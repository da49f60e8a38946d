// The tracker's messages, its pause state machine and its status, on a tracker driven without its thread.
#include <gtest/gtest.h>

#include "app/tests/tracker_fixture.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {
namespace {

using namespace testing;
using settings::StoredPause;
namespace message = tracker_command;

// Signed in, tracking for half a minute: window, away and place spans open.
class SignedInTest : public TrackerTest {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    sign_in("user-a");
    tick();
    track_for(30 * kSecond);
    wake_->try_take();
  }
};

TEST_F(SignedInTest, PauseUntilIsCappedAtFortyEightHoursAndStoresTheOpenSpansBeforeItAnswers) {
  const TrackerStatus status = pause_until(now() + 3 * kDay);
  EXPECT_EQ(state().pause, (StoredPause{true, now() + PAUSE_LIMIT_MS, now(), true}));
  EXPECT_EQ(status.state, TrackingState::Paused);
  EXPECT_EQ(status.paused_until_ms, now() + PAUSE_LIMIT_MS);
  EXPECT_TRUE(wake_->try_take());
  // Window and away pieces up to now were stored before the answer.
  const std::vector<EventItem> events = stored("user-a");
  ASSERT_FALSE(events.empty());
  int64_t latest_end = 0;
  for (const EventItem& event : events) latest_end = std::max(latest_end, event.started_at_ms + event.duration_ms);
  EXPECT_EQ(latest_end, now());
  EXPECT_EQ(status.pending_events, events.size());

  // Pausing again stores nothing and moves the end.
  advance(kMinute);
  pause_until(now() + kHour);
  EXPECT_EQ(stored("user-a").size(), events.size());
  EXPECT_EQ(state().pause.until_ms, now() + kHour);
}

TEST_F(SignedInTest, PauseUntilThePastOrResumeKeepTrackingWithAPendingChange) {
  const TrackerStatus status = pause_until(now() - kMinute);
  EXPECT_EQ(state().pause, (StoredPause{false, std::nullopt, now(), true}));
  EXPECT_EQ(status.state, TrackingState::Tracking);
  EXPECT_TRUE(wake_->try_take());

  advance(kMinute);
  auto [reply, answer] = sync::make_reply<TrackerStatus>();
  handle(message::Resume{std::move(reply)});
  EXPECT_EQ(state().pause, (StoredPause{false, std::nullopt, now(), true}));
  EXPECT_TRUE(answer.try_recv());
  EXPECT_TRUE(wake_->try_take());
}

TEST_F(SignedInTest, PauseAndResumeEndToEnd) {
  pause_until(now() + kHour);
  const size_t stored_at_pause = stored("user-a").size();
  const int window_calls = fakes_.window->calls;
  track_for(kMinute);
  EXPECT_EQ(fakes_.window->calls, window_calls);  // nothing is sampled while paused
  EXPECT_EQ(stored("user-a").size(), stored_at_pause);

  auto [reply, answer] = sync::make_reply<TrackerStatus>();
  handle(message::Resume{std::move(reply)});
  tick();  // the samplers were re-armed: this tick tracks at once
  EXPECT_EQ(fakes_.window->calls, window_calls + 1);
  EXPECT_EQ(tracker_status_snapshot(*slot_).state, TrackingState::Tracking);
  EXPECT_EQ(state().tracking_since_ms, now());
}

TEST_F(SignedInTest, PauseRunsOutOnTheTickThatReachesItsEnd) {
  pause_until(now() + kMinute);
  track_for(kMinute);
  EXPECT_EQ(state().pause, (StoredPause{false, std::nullopt, now(), true}));
  EXPECT_TRUE(state().started);
  EXPECT_EQ(tracker_status_snapshot(*slot_).state, TrackingState::Tracking);
}

TEST_F(TrackerTest, ServiceTrackingSettingIsAdoptedByItsRules) {
  struct Case {
    const char* name;
    StoredPause local;
    message::ServerTracking service;
    StoredPause expected;  // times relative to T0
  };
  const int64_t now = T0;
  const Case cases[] = {
      {"service paused an hour ago", {false, std::nullopt, now - kDay, false}, {now - kHour, true},
       {true, now + 47 * kHour, now - kHour, false}},
      {"service pause ran out", {false, std::nullopt, now - kDay, false}, {now - 3 * kDay, true},
       {false, std::nullopt, now, true}},
      {"service not paused", {true, now + kHour, now - kHour, false}, {now - kMinute, false},
       {false, std::nullopt, now - kMinute, false}},
      {"same value, nothing pending", {false, std::nullopt, now - kDay, false}, {now - kMinute, false},
       {false, std::nullopt, now - kDay, false}},
      {"same value re-checks the held pause", {true, now + 7 * kDay, now - kHour, false}, {now - kHour, true},
       {true, now + PAUSE_LIMIT_MS, now - kHour, false}},
      {"held pause already over", {true, now - kSecond, now - kHour, false}, {now - kHour, true},
       {false, std::nullopt, now, true}},
      {"pending, no service time", {true, now + kHour, now - kMinute, true}, {std::nullopt, false},
       {true, now + kHour, now - kMinute, true}},
      {"pending, older service time", {true, now + kHour, now - kMinute, true}, {now - kHour, false},
       {true, now + kHour, now - kMinute, true}},
      {"pending, later service time", {true, now + kHour, now - kMinute, true}, {now - kSecond, false},
       {false, std::nullopt, now - kSecond, false}},
      {"service time ahead of this clock counts as now", {false, std::nullopt, now - kDay, false},
       {now + kDay, true}, {true, now + PAUSE_LIMIT_MS, now, false}},
      {"no service time", {false, std::nullopt, std::nullopt, false}, {std::nullopt, true},
       {true, now + PAUSE_LIMIT_MS, now, false}},
  };
  for (const Case& c : cases) {
    state().pause = c.local;
    handle(c.service);
    EXPECT_EQ(state().pause, c.expected) << c.name;
  }
  EXPECT_FALSE(wake_->try_take());  // the service's state never wakes the upload
}

TEST_F(SignedInTest, ServicePauseClosesTheOpenSpans) {
  handle(message::ServerTracking{now() - kHour, true});
  EXPECT_FALSE(state().started);
  EXPECT_FALSE(stored("user-a").empty());
  EXPECT_EQ(tracker_status_snapshot(*slot_).state, TrackingState::Paused);
}

TEST_F(TrackerTest, PauseSyncedClearsOnlyTheConfirmedChange) {
  const struct {
    StoredPause local;
    bool synced;
    bool pending_after;
  } cases[] = {
      {{true, T0 + kHour, T0, true}, true, false},
      {{false, std::nullopt, T0, true}, true, true},  // the user resumed meanwhile
      {{false, std::nullopt, T0, false}, false, false},
  };
  for (const auto& c : cases) {
    state().pause = c.local;
    handle(message::PauseSynced{c.synced});
    EXPECT_EQ(state().pause.pending, c.pending_after);
  }
}

TEST_F(TrackerTest, PendingPauseAnswersTheUnconfirmedValue) {
  const struct {
    StoredPause local;
    std::optional<bool> answer;
  } cases[] = {
      {{true, T0 + kHour, T0, false}, std::nullopt},
      {{true, T0 + kHour, T0, true}, true},
      {{false, std::nullopt, T0, true}, false},
  };
  for (const auto& c : cases) {
    state().pause = c.local;
    auto [reply, answer] = sync::make_reply<std::optional<bool>>();
    handle(message::PendingPause{std::move(reply)});
    auto got = answer.try_recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.answer);
  }
}

TEST_F(TrackerTest, PrivacyAndKeywordsAreSavedAndApplied) {
  auto [reply, answer] = sync::make_reply<TrackerStatus>();
  handle(message::Privacy{{"A.com", "a.com"}, {"a.com", "b.com"}, std::move(reply)});
  EXPECT_TRUE(answer.try_recv());
  EXPECT_EQ(state().privacy.excluded, std::vector<std::string>{"a.com"});
  EXPECT_EQ(state().privacy.private_, std::vector<std::string>{"b.com"});
  EXPECT_EQ(store_->writes_of("privacy"), std::vector<std::string>{R"({"excluded":["a.com"],"private":["b.com"]})"});

  handle(message::Keywords{{" Budget ", "", "Q3"}});
  EXPECT_EQ(store_->writes_of("keywords"), std::vector<std::string>{R"([" Budget ","","Q3"])"});
  ASSERT_EQ(state().keywords.size(), 2u);
  EXPECT_EQ(state().keywords[0].label, "Budget");
}

TEST_F(TrackerTest, PlacesAreSavedOnlyWhenTheyChange) {
  const settings::WifiPlace office{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", {"Office"}};
  const settings::WifiPlace home{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c", {"Home"}};
  handle(message::Places{{{office, home}, true}});
  EXPECT_EQ(store_->writes_of("places").size(), 1u);
  handle(message::Places{{{office, home}, true}});
  EXPECT_EQ(store_->writes_of("places").size(), 1u);
  handle(message::Places{{{home, office}, true}});
  EXPECT_EQ(store_->writes_of("places").size(), 2u);

  state().wifi_reading = WifiReading{"Office", WifiAccess::Granted};
  handle(message::Places{{{home, office}, false}});
  EXPECT_FALSE(state().wifi_reading);
  EXPECT_FALSE(state().places_on);

  state().place_schedule.due_ms = now() + 20 * kSecond;
  handle(message::Places{{{home, office}, true}});
  EXPECT_EQ(store_->writes_of("places").size(), 4u);
  EXPECT_EQ(state().place_schedule.due_ms, now());
}

TEST_F(SignedInTest, ChangeOfAccountStoresTheOpenSpansUnderTheOldOwner) {
  const size_t before = stored("user-a").size();
  handle(message::Session{"user-a"});  // the same user changes nothing
  EXPECT_TRUE(state().started);
  EXPECT_EQ(stored("user-a").size(), before);

  handle(message::Session{"user-b"});
  EXPECT_GT(stored("user-a").size(), before);
  EXPECT_EQ(tracker().owner, "user-b");
  EXPECT_TRUE(state().enabled);
  EXPECT_FALSE(state().started);
}

TEST_F(SignedInTest, SpansOfAnAccountWhoseOutboxWasClaimedByAnotherAreRefused) {
  claim("user-b");  // the owner claim ran first for the new account
  log::Capture capture;
  handle(message::Session{"user-b"});
  EXPECT_TRUE(stored("user-b").empty());
  bool warned = false;
  for (const log::Record& record : capture.records()) {
    warned |= record.message.ends_with("event(s) of an earlier session not stored: the outbox is another account's");
  }
  EXPECT_TRUE(warned);
}

TEST_F(SignedInTest, SigningOutStoresTheOpenSpansAndDisables) {
  const size_t before = stored("user-a").size();
  handle(message::Session{std::nullopt});
  EXPECT_GT(stored("user-a").size(), before);
  EXPECT_FALSE(state().enabled);
  EXPECT_EQ(tracker_status_snapshot(*slot_).state, TrackingState::Disabled);
}

TEST_F(SignedInTest, ShutdownStoresTheOpenSpansPublishesAndAnswers) {
  const size_t before = stored("user-a").size();
  auto [reply, answer] = sync::make_reply<TrackerDone>();
  EXPECT_FALSE(handle(message::Shutdown{std::move(reply)}));
  EXPECT_TRUE(answer.try_recv());
  EXPECT_GT(stored("user-a").size(), before);
  EXPECT_EQ(tracker_status_snapshot(*slot_).pending_events, stored("user-a").size());
}

TEST_F(SignedInTest, ShutdownWhilePausedStoresNothingAndStillAnswers) {
  pause_until(now() + kHour);
  const size_t before = stored("user-a").size();
  auto [reply, answer] = sync::make_reply<TrackerDone>();
  EXPECT_FALSE(handle(message::Shutdown{std::move(reply)}));
  EXPECT_TRUE(answer.try_recv());
  EXPECT_EQ(stored("user-a").size(), before);
}

TEST_F(TrackerTest, StoredPauseIsExaminedAtStart) {
  const struct {
    const char* name;
    StoredPause stored;
    StoredPause expected;
  } cases[] = {
      {"set 50 hours ago without an end", {true, std::nullopt, T0 - 50 * kHour, false},
       {false, std::nullopt, T0, true}},
      {"until 10 hours ahead, set an hour ago", {true, T0 + 10 * kHour, T0 - kHour, false},
       {true, T0 + 10 * kHour, T0 - kHour, false}},
      {"until a week ahead, set an hour ago", {true, T0 + 7 * kDay, T0 - kHour, true},
       {true, T0 + 47 * kHour, T0 - kHour, true}},
      {"without a time", {true, std::nullopt, std::nullopt, false}, {true, T0 + PAUSE_LIMIT_MS, std::nullopt, false}},
      {"not paused", {false, T0 + kHour, T0 - kHour, true}, {false, std::nullopt, T0 - kHour, true}},
  };
  for (const auto& c : cases) {
    settings::DesktopSettings stored;
    stored.pause = c.stored;
    restart_with(stored);
    EXPECT_EQ(state().pause, c.expected) << c.name;
  }
}

TEST_F(TrackerTest, ExpiredStoredPauseReachesTheStoreAtTheFirstPublication) {
  settings::DesktopSettings stored;
  stored.pause = StoredPause{true, std::nullopt, T0 - 50 * kHour, false};
  restart_with(stored);
  tick();
  EXPECT_EQ(store_->writes_of("pause"),
            std::vector<std::string>{
                R"({"changed_at_ms":1714550400000,"paused":false,"pending":true,"until_ms":null})"});
  tick();
  EXPECT_EQ(store_->writes_of("pause").size(), 1u);
}

// --- The status ---

TEST(TrackerStatusJson, WritesTheFieldsInTheirOrder) {
  EXPECT_EQ(tracker_status_json(TrackerStatus{}),
            R"({"state":"disabled","paused_until_ms":null,"session":null,"focused_app":null,)"
            R"("accessibility_granted":true,"pending_events":0,"source_errors":[]})");
  TrackerStatus status{TrackingState::Paused, 1714550400000, "locked", "firefox", true, 12,
                       {"idle: not implemented on this platform yet", "Wi-Fi: unavailable: \"scan\""}};
  EXPECT_EQ(tracker_status_json(status),
            R"({"state":"paused","paused_until_ms":1714550400000,"session":"locked","focused_app":"firefox",)"
            R"("accessibility_granted":true,"pending_events":12,)"
            R"("source_errors":["idle: not implemented on this platform yet","Wi-Fi: unavailable: \"scan\""]})");
}

TEST(TrackerStatusJson, AnswerOfTheStatusCommandHoldsBothStatuses) {
  UploadStatusSlot upload(UploadStatus{1714550400000, "offline", std::nullopt});
  EXPECT_EQ(tracker_status_answer_json(TrackerStatus{}, upload_status_snapshot(upload)),
            R"({"tracker":{"state":"disabled","paused_until_ms":null,"session":null,"focused_app":null,)"
            R"("accessibility_granted":true,"pending_events":0,"source_errors":[]},)"
            R"("upload":{"last_upload_at_ms":1714550400000,"last_error":"offline","retry_at_ms":null,"set_aside":null}})");
}

TEST_F(TrackerTest, StatusIsEmittedOncePerChange) {
  sign_in("user-a");
  emitter_->clear();
  tick();
  const std::vector<std::string> first = emitter_->payloads(kTrackerStatusEvent);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0],
            R"({"state":"tracking","paused_until_ms":null,"session":"active","focused_app":"code",)"
            R"("accessibility_granted":true,"pending_events":0,"source_errors":[]})");

  publish_tracker_status(tracker(), now());
  EXPECT_EQ(emitter_->payloads(kTrackerStatusEvent).size(), 1u);
  EXPECT_TRUE(store_->writes_of("pause").empty());

  // An upload elsewhere: only the pending count changes.
  store_recorded_events(tracker(), {NewEvent{T0 - kMinute, kSecond, DesktopAfkData{AfkStatus::Active}}});
  publish_tracker_status(tracker(), now());
  const std::vector<std::string> after = emitter_->payloads(kTrackerStatusEvent);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[1].find(R"("pending_events":1)"), std::string::npos);
}

TEST_F(TrackerTest, StatusShowsThePauseAndCapsIt) {
  sign_in("user-a");
  state().pause = StoredPause{true, now() + 5 * kDay, now(), true};
  TrackerStatus status = publish_tracker_status(tracker(), now());
  EXPECT_EQ(status.paused_until_ms, now() + PAUSE_LIMIT_MS);
  EXPECT_EQ(state().pause.until_ms, now() + PAUSE_LIMIT_MS);

  state().pause = StoredPause{true, now() - kSecond, now() - kHour, false};
  status = publish_tracker_status(tracker(), now());
  EXPECT_EQ(status.state, TrackingState::Tracking);
  EXPECT_EQ(state().pause, (StoredPause{false, std::nullopt, now(), true}));
  EXPECT_FALSE(status.session);
  EXPECT_FALSE(status.focused_app);

  handle(message::Session{std::nullopt});
  state().pause = StoredPause{true, now() + kHour, now(), true};
  status = publish_tracker_status(tracker(), now());
  EXPECT_EQ(status.state, TrackingState::Disabled);
  EXPECT_EQ(status.paused_until_ms, now() + kHour);
}

TEST_F(TrackerTest, FocusedApplicationFollowsThePrivacyRules) {
  sign_in("user-a");
  state().privacy = merge_privacy_lists({"slack"}, {"signal"});
  const struct {
    const char* app;
    std::optional<std::string> focused;
  } cases[] = {{"Code.exe", "code"}, {"Slack.exe", std::nullopt}, {"Signal.exe", "signal"}};
  for (const auto& c : cases) {
    fakes_.window->result = std::optional<WindowSample>(WindowSample{c.app, "", 1});
    advance(5 * kSecond);
    tick();
    EXPECT_EQ(tracker_status_snapshot(*slot_).focused_app, c.focused) << c.app;
  }
}

TEST_F(TrackerTest, FailingSourcesAreListedAndLoggedOncePerStreak) {
  sign_in("user-a");
  fakes_.session->state = unexpected(PlatformError::not_implemented());
  fakes_.media->result = unexpected(PlatformError::unavailable("audio capture endpoints"));
  log::Capture capture;
  tick();
  EXPECT_EQ(tracker_status_snapshot(*slot_).source_errors,
            (std::vector<std::string>{"idle: not implemented on this platform yet",
                                      "microphone and camera: unavailable: audio capture endpoints"}));
  emitter_->clear();
  advance(10 * kSecond);
  tick();  // the same failures again: no new event, no new warning
  EXPECT_TRUE(emitter_->payloads(kTrackerStatusEvent).empty());
  advance(5 * kSecond);
  tick();  // the media block did not run: its failure is not reported
  EXPECT_EQ(tracker_status_snapshot(*slot_).source_errors.size(), 1u);
  advance(5 * kSecond);
  tick();  // reported again after the gap
  std::vector<std::string> warnings;
  for (const log::Record& record : capture.records()) {
    if (record.level == log::Level::Warn && record.target == kTrackingLogTarget) warnings.push_back(record.message);
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{"idle source: not implemented on this platform yet",
                                                "microphone and camera source: unavailable: audio capture endpoints",
                                                "microphone and camera source: unavailable: audio capture endpoints"}));
}

TEST_F(TrackerTest, PoisonedSlotReadsAsTheDefaultStatus) {
  sign_in("user-a");
  tick();
  try {
    auto guard = slot_->lock();
    throw std::runtime_error("held while failing");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(tracker_status_snapshot(*slot_), TrackerStatus{});
  publish_tracker_status(tracker(), now());  // the tracker carries on
}

// --- After each tick ---

TEST_F(TrackerTest, EventsWhileSignedOutAreDroppedWithOneWarning) {
  log::Capture capture;
  std::vector<NewEvent> events(10, NewEvent{T0, kSecond, DesktopAfkData{AfkStatus::Active}});
  store_recorded_events(tracker(), events);
  EXPECT_TRUE(
      capture.contains(log::Level::Warn, kTrackingLogTarget, "10 event(s) recorded while signed out: not stored"));
}

TEST_F(TrackerTest, OneInvalidEventInABatchLeavesTheOthersStored) {
  sign_in("user-a");
  log::Capture capture;
  std::vector<NewEvent> events;
  for (int i = 0; i < 5; ++i) {
    events.push_back(NewEvent{T0 + i * kSecond, kSecond, DesktopWindowData{"code", {}, std::nullopt, 1}});
  }
  std::get<DesktopWindowData>(events[2].data).app = "";
  store_recorded_events(tracker(), events);
  EXPECT_EQ(stored("user-a").size(), 4u);
  std::vector<std::string> warnings;
  for (const log::Record& record : capture.records()) {
    if (record.level == log::Level::Warn) warnings.push_back(record.message);
  }
  EXPECT_EQ(warnings, std::vector<std::string>{"event not stored: app is empty"});
}

TEST_F(TrackerTest, WifiChangesAreEmittedOncePerChange) {
  sign_in("user-a");
  state().places_on = true;
  state().places = {{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", {"Office"}}};
  fakes_.wifi->result = WifiReading{"Office", WifiAccess::Granted};
  tick();
  advance(30 * kSecond);
  tick();
  fakes_.wifi->result = WifiReading{std::nullopt, WifiAccess::Denied};
  advance(30 * kSecond);
  tick();
  EXPECT_EQ(emitter_->payloads(kWifiChangedEvent),
            (std::vector<std::string>{R"({"name":"Office","access":"granted","os":"windows"})",
                                      R"({"name":null,"access":"denied","os":"windows"})"}));
}

TEST_F(TrackerTest, FlushRaisesTheUploadWake) {
  sign_in("user-a");
  tick();  // the first running tick also flushes: its schedule was due at the start
  EXPECT_TRUE(wake_->try_take());
  advance(5 * kSecond);
  tick();
  EXPECT_FALSE(wake_->try_take());
  track_for(kMinute);
  EXPECT_TRUE(wake_->try_take());
}

}  // namespace
}  // namespace quv::app
