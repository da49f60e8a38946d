// The caption thread over fixtures of meeting windows in and out of calls: what it publishes as the meeting status,
// the snapshots it sends, when it scans, how calls end, and where captions come from when the application's go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tests/caption_fixture.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::testing {
namespace {

using ::testing::ElementsAre;

json::Value status_json(std::string_view text) { return *json::parse(text); }

TEST(CaptionThread, ATeamsCallWithCaptionsIsPublishedAndReadEverySecond) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  auto worker = signed_in_worker(desk);
  for (int i = 0; i < 10; ++i) {
    worker->tick();
    desk.clock->advance_ms(1'000);
  }
  // One status for the change, ten snapshots with the same slots and a growing "at".
  ASSERT_EQ(desk.states().size(), 1u);
  EXPECT_EQ(desk.states()[0], status_json(R"({"call":1,"in_call":true,"app":"teams","title":"Weekly sync",)"
                                          R"("captions":true,"origin":"app","gone":null,"ignored":false,)"
                                          R"("offer":false,"live_captions_open":false})"));
  const auto snapshots = desk.snapshots();
  ASSERT_EQ(snapshots.size(), 10u);
  for (size_t i = 0; i < snapshots.size(); ++i) {
    EXPECT_EQ(snapshots[i]["call"], 1);
    EXPECT_EQ(snapshots[i]["at"], 1'700'000'000'000 + static_cast<int64_t>(i) * 1'000);
    EXPECT_EQ(snapshots[i]["origin"], "app");
    EXPECT_THAT(entries_of(snapshots[i]), ElementsAre("w1 Ana Ruiz: Good morning everyone", "w2 Bo Chen: Morning"));
  }
  EXPECT_EQ(*desk.status->lock(), build_meeting_status(worker->state(), true));
}

TEST(CaptionThread, AZoomCallHasNoTitleAndAChatWindowIsNoCall) {
  CaptionDesk desk;
  desk.open_teams("teams_chat");
  desk.open_zoom("zoom_call_captions");
  auto worker = signed_in_worker(desk);
  worker->tick();
  ASSERT_EQ(desk.states().size(), 1u);
  EXPECT_EQ(desk.states()[0]["app"], "zoom");
  EXPECT_EQ(desk.states()[0]["title"], nullptr);
  EXPECT_THAT(entries_of(desk.snapshots().at(0)), ElementsAre("w1 Cy Park: Can you hear me"));
}

TEST(CaptionThread, WithCaptureOffACallIsOfferedUntilOfferedOnce) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  auto worker = signed_in_worker(desk, settings::MeetingWatch{false, true, true, true, false});
  worker->tick();
  ASSERT_EQ(desk.states().size(), 1u);
  EXPECT_EQ(desk.states()[0]["in_call"], true);
  EXPECT_EQ(desk.states()[0]["offer"], true);
  EXPECT_EQ(desk.states()[0]["captions"], false);
  EXPECT_TRUE(desk.snapshots().empty());
  // Once offered, nothing is watched: the followed call ends at the next tick, and none is found again.
  worker->handle(caption_command::Watch{settings::MeetingWatch{false, true, true, true, true}});
  worker->tick();
  desk.clock->advance_ms(10'000);
  worker->tick();
  ASSERT_EQ(desk.states().size(), 3u);
  EXPECT_EQ(desk.states()[2]["in_call"], false);
  EXPECT_EQ(desk.states()[2]["call"], 1);
}

TEST(CaptionThread, TurningCaptureOffStopsSnapshotsButKeepsTheCallsCaptionState) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  auto worker = signed_in_worker(desk);
  worker->tick();
  worker->handle(caption_command::Watch{settings::MeetingWatch{false, true, true, true, false}});
  worker->tick();
  worker->tick();
  EXPECT_EQ(desk.snapshots().size(), 1u);
  const json::Value last = desk.states().back();
  EXPECT_EQ(last["offer"], true);
  EXPECT_EQ(last["origin"], "app");  // kept while the call lasts
}

TEST(CaptionThread, ACallEndsAfterThreeMissedTicksAndTheNextOneCountsOn) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  auto worker = signed_in_worker(desk);
  worker->tick();
  desk.bus->set_tree(kTeamsWindow, meeting_fixture("teams_chat"));
  worker->tick();
  worker->tick();
  desk.bus->set_tree(kTeamsWindow, meeting_fixture("teams_call_captions"));
  worker->tick();  // two misses, then the hang-up button again: the same call
  EXPECT_EQ(worker->state().call_number, 1u);
  EXPECT_TRUE(worker->state().call.has_value());
  desk.bus->remove_tree(kTeamsWindow);  // the window's tree cannot be read: misses too
  for (int i = 0; i < 3; ++i) worker->tick();
  EXPECT_FALSE(worker->state().call.has_value());
  EXPECT_EQ(desk.states().back()["in_call"], false);
  EXPECT_EQ(desk.states().back()["call"], 1);
  desk.bus->set_tree(kTeamsWindow, meeting_fixture("teams_call_captions"));
  worker->tick();  // the end of a call makes the next tick scan at once
  EXPECT_EQ(desk.states().back()["call"], 2);
  // Slots keep rising across calls.
  EXPECT_THAT(entries_of(desk.snapshots().back()), ElementsAre("w3 Ana Ruiz: Good morning everyone", "w4 Bo Chen: Morning"));
}

TEST(CaptionThread, WithoutACallTheDesktopIsScannedAtMostEveryFiveSeconds) {
  CaptionDesk desk;
  desk.open_teams("teams_chat");
  auto worker = signed_in_worker(desk);
  worker->tick();
  EXPECT_EQ(desk.bus->reads(), 1);
  for (int i = 0; i < 4; ++i) {
    desk.clock->advance_ms(1'000);
    worker->tick();
  }
  EXPECT_EQ(desk.bus->reads(), 1);
  desk.clock->advance_ms(1'000);
  worker->tick();
  EXPECT_EQ(desk.bus->reads(), 2);
  EXPECT_TRUE(desk.states().empty());  // nothing changed, nothing published
}

// Without a call, a due scan asks the desktop for its windows only when it could find one there: a watched program
// runs, or windows were shown or hidden since the last scan (and at the first scan, which knows nothing before it).
// Otherwise the answer would be the last one again, and asking wakes the thread for every part of it.
TEST(CaptionThread, TheScanAsksTheDesktopOnlyWhileAWatchedProgramRunsOrAfterWindowsChanged) {
  const auto nothing = [](CaptionDesk&) {};
  const struct {
    const char* what;
    std::function<void(CaptionDesk&)> before;     // before the first scan
    std::function<void(CaptionDesk&)> meanwhile;  // between the first scan and the second
    int asked_by_second_scan, asked_by_third_scan;
  } cases[] = {
      {"nothing changed", nothing, nothing, 1, 1},
      {"another program's window shown", nothing,
       [](CaptionDesk& desk) { desk.open(0x500, 0x500, "/usr/bin/gedit", "Notes", "teams_chat"); }, 2, 2},
      {"a window gone", nothing, [](CaptionDesk& desk) { desk.desktop->remove_window(0x400); }, 2, 2},
      {"the watched program started, no window yet", nothing,
       [](CaptionDesk& desk) { desk.processes->paths[0x600] = "/opt/zoom/zoom"; }, 2, 3},
      {"a program that is not watched started", nothing,
       [](CaptionDesk& desk) { desk.processes->paths[0x700] = "/usr/bin/ms-teams"; }, 1, 1},
      {"a desktop that keeps no watch", [](CaptionDesk& desk) { desk.desktop->watchable = false; }, nothing, 2, 3},
      {"processes that cannot be listed", [](CaptionDesk& desk) { desk.processes->listable = false; }, nothing, 2, 3},
  };
  for (const auto& c : cases) {
    CaptionDesk desk;
    desk.open(0x400, 0x400, "/usr/bin/gedit", "Draft", "teams_chat");
    c.before(desk);
    auto worker = signed_in_worker(desk, settings::MeetingWatch{true, false, true, true, false});  // Zoom alone
    worker->tick();
    EXPECT_EQ(desk.desktop->stack_reads, 1) << c.what << ": the first scan asks";
    c.meanwhile(desk);
    desk.clock->advance_ms(kMeetingScanIntervalMs);
    worker->tick();
    EXPECT_EQ(desk.desktop->stack_reads, c.asked_by_second_scan) << c.what;
    desk.clock->advance_ms(kMeetingScanIntervalMs);
    worker->tick();
    EXPECT_EQ(desk.desktop->stack_reads, c.asked_by_third_scan) << c.what;
  }
}

// The watch lapses while no scan is due (a call is followed, or nobody is signed in), and the first scan after it
// asks again: what happened meanwhile went unheard.
TEST(CaptionThread, AfterACallOrASignOutTheFirstScanAsksAgain) {
  CaptionDesk desk;
  desk.open_zoom("zoom_call_captions");
  auto worker = signed_in_worker(desk);
  worker->tick();
  ASSERT_TRUE(worker->state().call.has_value());
  desk.processes->paths.erase(0x200);  // the call's program has ended; its window is no longer read either
  desk.bus->remove_tree(kZoomWindow);
  for (int i = 0; i < 3; ++i) worker->tick();
  ASSERT_FALSE(worker->state().call.has_value());
  const int reads_after_the_call = desk.desktop->stack_reads;
  worker->tick();
  EXPECT_EQ(desk.desktop->stack_reads, reads_after_the_call + 1);
  desk.clock->advance_ms(kMeetingScanIntervalMs);
  worker->tick();
  EXPECT_EQ(desk.desktop->stack_reads, reads_after_the_call + 1);  // nothing changed since

  worker->handle(caption_command::SignedIn{false});
  worker->handle(caption_command::SignedIn{true});
  worker->tick();
  EXPECT_EQ(desk.desktop->stack_reads, reads_after_the_call + 2);
}

// Between scans no tick can find a call, so the loop sleeps until the next scan, or until a command when nothing
// may be watched; the idle time is read only when captions vanish, never on a quiet desktop.
TEST(CaptionThread, TheLoopWaitsForWhatCanChangeAndReadsNoIdleTimeWithoutACall) {
  CaptionDesk desk;
  desk.open_teams("teams_chat");
  CaptionWorker signed_out(desk.inputs(capture_on()));
  EXPECT_EQ(signed_out.wait_ms(), std::nullopt);

  auto worker = signed_in_worker(desk);
  EXPECT_EQ(worker->wait_ms(), kCaptionTickMs);  // the first scan is due
  worker->tick();
  EXPECT_EQ(worker->wait_ms(), kMeetingScanIntervalMs);
  desk.clock->advance_ms(1'500);
  EXPECT_EQ(worker->wait_ms(), kMeetingScanIntervalMs - 1'500);
  desk.clock->advance_ms(3'000);
  EXPECT_EQ(worker->wait_ms(), kCaptionTickMs);  // never shorter than a tick
  EXPECT_EQ(desk.idle->reads, 0);

  // Capture off once the call was offered: no app is watched, nothing to wake for.
  worker->handle(caption_command::Watch{settings::MeetingWatch{false, true, true, true, true}});
  EXPECT_EQ(worker->wait_ms(), std::nullopt);
  worker->handle(caption_command::Watch{capture_on()});

  desk.bus->set_tree(kTeamsWindow, meeting_fixture("teams_call_captions"));
  desk.clock->advance_ms(kMeetingScanIntervalMs);
  worker->tick();
  ASSERT_TRUE(worker->state().call.has_value());
  EXPECT_EQ(worker->wait_ms(), kCaptionTickMs);  // a followed call is read every tick
  EXPECT_EQ(desk.idle->reads, 0);
}

TEST(CaptionThread, TheTopmostOfTwoCallsIsFollowed) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions", kOtherTeamsWindow);
  desk.open_teams("teams_call_captions", kTeamsWindow);
  desk.desktop->z_order = {kTeamsWindow, kOtherTeamsWindow};
  auto worker = signed_in_worker(desk);
  worker->tick();
  ASSERT_TRUE(worker->state().call.has_value());
  EXPECT_EQ(worker->state().call->window, kTeamsWindow);
}

// A followed Teams call with Live Captions open beside it, whose own captions are gone at a tick that comes
// `idle_ms` after the user's last input.
auto captions_gone_after_idle(CaptionDesk& desk, uint64_t idle_ms) {
  desk.open_teams("teams_call_captions");
  desk.open_live_captions();
  auto worker = signed_in_worker(desk);
  worker->tick();
  desk.bus->set_tree(kTeamsWindow, meeting_fixture("teams_call"));
  desk.idle->result = idle_ms;
  worker->tick();
  return worker;
}

TEST(CaptionThread, CaptionsGoneWhileIdleFallBackToAnOpenLiveCaptionsWindow) {
  CaptionDesk desk;
  auto worker = captions_gone_after_idle(desk, 5'000);
  EXPECT_EQ(desk.states().back(), status_json(R"({"call":1,"in_call":true,"app":"teams","title":"Weekly sync",)"
                                              R"("captions":true,"origin":"live_captions","gone":"by_app",)"
                                              R"("ignored":false,"offer":false,"live_captions_open":true})"));
  const json::Value snapshot = desk.snapshots().back();
  EXPECT_EQ(snapshot["origin"], "live_captions");
  EXPECT_EQ(snapshot["call"], 1);
  EXPECT_THAT(entries_of(snapshot), ElementsAre("w3 so the numbers look fine", "w4 and we ship on friday"));
}

TEST(CaptionThread, CaptionsTurnedOffByTheUserAreNotReplaced) {
  CaptionDesk desk;
  auto worker = captions_gone_after_idle(desk, 1'000);
  EXPECT_EQ(desk.states().back()["gone"], "by_you");
  EXPECT_EQ(desk.states().back()["captions"], false);
  EXPECT_EQ(desk.snapshots().size(), 1u);
  // Within five seconds of the thread's own press they count as gone by the app, whatever the user did.
  worker->handle(caption_command::SwitchOn{false, sync::make_reply<SwitchOnResult>().sender});
  desk.bus->set_tree(kTeamsWindow, meeting_fixture("teams_call_captions"));
  worker->tick();
  desk.clock->advance_ms(2'000);
  desk.bus->set_tree(kTeamsWindow, meeting_fixture("teams_call"));
  worker->tick();
  EXPECT_EQ(desk.states().back()["gone"], "by_app");
}

TEST(CaptionThread, IgnoreStopsTheReadingUntilSwitchOn) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  auto worker = signed_in_worker(desk);
  worker->tick();
  worker->handle(caption_command::Ignore{});
  EXPECT_EQ(desk.states().back()["ignored"], true);
  EXPECT_EQ(desk.states().back()["origin"], nullptr);
  EXPECT_EQ(desk.states().back()["captions"], false);
  for (int i = 0; i < 3; ++i) worker->tick();
  EXPECT_EQ(desk.snapshots().size(), 1u);
  // Captions already show, so nothing is pressed; the call is no longer ignored.
  auto [reply, answer] = sync::make_reply<SwitchOnResult>();
  worker->handle(caption_command::SwitchOn{false, std::move(reply)});
  EXPECT_EQ(*answer.try_recv(), (SwitchOnResult{{}, false}));
  worker->tick();
  EXPECT_EQ(desk.snapshots().size(), 2u);
  EXPECT_EQ(desk.states().back()["ignored"], false);
}

TEST(CaptionThread, SigningOutForgetsTheCallAndRestartsTheCount) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  auto worker = signed_in_worker(desk);
  worker->tick();
  worker->handle(caption_command::SignedIn{false});
  EXPECT_FALSE(worker->signed_in());
  EXPECT_EQ(desk.states().back(), status_json(R"({"call":0,"in_call":false,"app":null,"title":null,"captions":false,)"
                                              R"("origin":null,"gone":null,"ignored":false,"offer":false,)"
                                              R"("live_captions_open":false})"));
  worker->handle(caption_command::SignedIn{true});
  worker->tick();
  EXPECT_EQ(desk.states().back()["call"], 1);
  EXPECT_THAT(entries_of(desk.snapshots().back()), ElementsAre("w1 Ana Ruiz: Good morning everyone", "w2 Bo Chen: Morning"));
}

TEST(CaptionThread, AnEmptyCaptionRegionStillMakesASnapshot) {
  CaptionDesk desk;
  desk.open(kTeamsWindow, 7, "/usr/bin/teams", "Standup | Microsoft Teams", "teams_call_captions");
  fake::FakeNode tree = meeting_fixture("teams_call_captions");
  // A label makes it a region, but the only item below it shows nothing.
  using fake::FakeNode;
  namespace type = captions::control_type;
  tree.children[1].children = {
      fake::element(type::kText, "Captions are on"),
      fake::element(type::kCustom, "", "",
                    {fake::element(type::kListItem, "", "", {fake::element(type::kText, " ")})})};
  desk.bus->set_tree(kTeamsWindow, tree);
  auto worker = signed_in_worker(desk);
  worker->tick();
  ASSERT_EQ(desk.snapshots().size(), 1u);
  EXPECT_EQ(desk.snapshots()[0]["entries"], json::Value::array());
  EXPECT_EQ(desk.states()[0]["title"], "Standup");
}

TEST(CaptionThread, WithoutUiAutomationOneWarningAndNoCalls) {
  CaptionDesk desk;
  desk.automation_available = false;
  desk.open_teams("teams_call_captions");
  log::Capture logs;
  auto worker = signed_in_worker(desk);
  worker->tick();
  auto [reply, answer] = sync::make_reply<SwitchOnResult>();
  worker->handle(caption_command::SwitchOn{false, std::move(reply)});
  EXPECT_EQ(*answer.try_recv(), (SwitchOnResult{{}, false}));
  size_t warnings = 0;
  for (const log::Record& record : logs.records()) warnings += record.target == kUiaLogTarget;
  EXPECT_EQ(warnings, 1u);
  EXPECT_TRUE(logs.contains(log::Level::Warn, kUiaLogTarget, "meeting capture: UI Automation unavailable"));
  EXPECT_FALSE(worker->state().call.has_value());
}

// The thread itself: nothing happens before sign-in, commands are served between ticks, and the thread ends when
// its channel closes.
TEST(CaptionThread, TheThreadTicksOnlyWhileSignedInAndEndsWithItsChannel) {
  CaptionDesk desk;
  desk.open_teams("teams_call_captions");
  CaptionThreadInputs inputs = desk.inputs(capture_on());
  inputs.tick_ms = 20;
  auto [sender, receiver] = sync::make_channel<CaptionCommand>();
  auto thread = start_caption_thread(std::move(receiver), std::move(inputs));
  ASSERT_TRUE(thread.has_value());
  EXPECT_EQ(thread->name(), "quv-captions");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(desk.bus->reads(), 0);
  EXPECT_TRUE(desk.window->events().empty());
  sender.send(caption_command::SignedIn{true});
  for (int i = 0; i < 250 && desk.snapshots().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(desk.snapshots().empty());
  auto [reply, answer] = sync::make_reply<SwitchOnResult>();
  sender.send(caption_command::SwitchOn{true, std::move(reply)});
  auto result = answer.recv_timeout(std::chrono::seconds(5));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, (SwitchOnResult{{}, true}));  // captions show already; Live Captions asked for and allowed
  sender = CaptionSender();
  thread->join();
}

}  // namespace
}  // namespace quv::app::testing
