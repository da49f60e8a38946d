// Switching captions on over fixtures: which controls are pressed in which order, the pauses between them, what the
// call state keeps afterwards, and how Windows Live Captions is started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tests/caption_fixture.hpp"

namespace quv::app::testing {
namespace {

using captions::PressKind;

SwitchOnResult switch_on(CaptionWorker& worker, bool live_captions) {
  auto [reply, answer] = sync::make_reply<SwitchOnResult>();
  worker.handle(caption_command::SwitchOn{live_captions, std::move(reply)});
  auto result = answer.try_recv();
  EXPECT_TRUE(result.has_value());
  return result ? *result : SwitchOnResult{};
}

// A worker following the call in `desk`'s first window.
std::unique_ptr<CaptionWorker> following(CaptionDesk& desk) {
  auto worker = signed_in_worker(desk);
  worker->tick();
  EXPECT_TRUE(worker->state().call.has_value());
  return worker;
}

TEST(SwitchOn, TeamsOpensItsMenusAndPressesTheToggleInside) {
  CaptionDesk desk;
  desk.open_teams("teams_call");
  desk.bus->on_press(kTeamsWindow, "More", meeting_fixture("teams_more_menu"));
  desk.bus->on_press(kTeamsWindow, "Language and speech", meeting_fixture("teams_language_menu"));
  auto worker = following(desk);
  const SwitchOnResult result = switch_on(*worker, true);
  EXPECT_EQ(result, (SwitchOnResult{{PressKind::More, PressKind::LanguageMenu, PressKind::Toggle}, false}));
  // The toggle named "Turn off live captions" and the "Hide captions" item were never pressed; each press used the
  // first pattern the control offered.
  EXPECT_EQ(desk.bus->presses(), (std::vector<fake::FakePress>{{kTeamsWindow, "More", ElementPattern::Invoke},
                                                              {kTeamsWindow, "Language and speech", ElementPattern::ExpandCollapse},
                                                              {kTeamsWindow, "Show live captions", ElementPattern::Toggle}}));
  EXPECT_EQ(*desk.pauses, (std::vector<int64_t>{450, 450}));
  EXPECT_TRUE(desk.live->started().empty());  // the toggle was pressed: Live Captions is not needed
  EXPECT_EQ(worker->state().last_press_ms, desk.clock->now_ms());
  EXPECT_EQ(desk.states().back()["ignored"], false);  // published after the answer
}

TEST(SwitchOn, ZoomPressesMoreThenTheCaptionsEntryAndNeverALanguageMenu) {
  CaptionDesk desk;
  desk.open_zoom("zoom_call");
  desk.bus->on_press(kZoomWindow, "More options", meeting_fixture("zoom_more_menu"));
  auto worker = following(desk);
  EXPECT_EQ(switch_on(*worker, false), (SwitchOnResult{{PressKind::More, PressKind::Toggle}, false}));
  EXPECT_EQ(*desk.pauses, (std::vector<int64_t>{450}));
}

TEST(SwitchOn, ThreeMenuPressesWithoutAToggleEndTheAttemptsAndStartLiveCaptions) {
  CaptionDesk desk;
  desk.open_teams("teams_call");  // "More" opens nothing here
  auto worker = following(desk);
  const SwitchOnResult result = switch_on(*worker, true);
  EXPECT_EQ(result, (SwitchOnResult{{PressKind::More, PressKind::More, PressKind::More}, true}));
  EXPECT_EQ(*desk.pauses, (std::vector<int64_t>{450, 450, 450}));  // a pause after the third press too
  EXPECT_EQ(desk.live->started(), (std::vector<std::filesystem::path>{"/opt/live/LiveCaptions.exe"}));
}

TEST(SwitchOn, LiveCaptionsStartsOnlyWhenAskedAndAllowed) {
  struct Case {
    std::string what;
    bool in_call;
    bool asked;
    bool allowed;
    bool started;
  };
  const std::vector<Case> cases = {
      {"captions show; asked and allowed", true, true, true, true},
      {"captions show; not asked", true, false, true, false},
      {"captions show; not allowed", true, true, false, false},
      {"no call; asked and allowed", false, true, true, true},
  };
  for (const Case& c : cases) {
    CaptionDesk desk;
    if (c.in_call) desk.open_teams("teams_call_captions");
    settings::MeetingWatch watch = capture_on();
    watch.live_captions = c.allowed;
    auto worker = signed_in_worker(desk, watch);
    worker->tick();
    const SwitchOnResult result = switch_on(*worker, c.asked);
    EXPECT_TRUE(result.pressed.empty()) << c.what;
    EXPECT_EQ(result.live_captions_started, c.started) << c.what;
    EXPECT_EQ(worker->state().last_press_ms.has_value(), c.started) << c.what;
  }
}

TEST(SwitchOn, AFailedPressIsNotListedButCountsAsTheThreadsOwn) {
  CaptionDesk desk;
  desk.open_teams("teams_call");
  desk.bus->fail_presses_of("More");
  auto worker = following(desk);
  desk.clock->advance_ms(7);
  EXPECT_EQ(switch_on(*worker, false), (SwitchOnResult{{}, false}));
  EXPECT_EQ(worker->state().last_press_ms, desk.clock->now_ms());
}

TEST(SwitchOn, WithoutTheProgramTheKeyChordIsSent) {
  struct Case {
    std::string what;
    std::optional<std::filesystem::path> program;
    bool program_starts;
    size_t keys_inserted;
    bool started;
    size_t keys_sent;
  };
  const std::vector<Case> cases = {
      {"the program starts", "/opt/live/LiveCaptions.exe", true, 6, true, 0},
      {"the program is missing", "/opt/live/LiveCaptions.exe", false, 6, true, 6},
      {"no program on this system", std::nullopt, true, 6, true, 6},
      {"a relative path is never run", "LiveCaptions.exe", true, 6, true, 6},
      {"the chord half inserted", std::nullopt, true, 3, false, 6},
  };
  for (const Case& c : cases) {
    CaptionDesk desk;
    desk.live_captions_program = c.program;
    desk.live->program_starts = c.program_starts;
    desk.live->keys_inserted = c.keys_inserted;
    auto worker = signed_in_worker(desk);
    EXPECT_EQ(switch_on(*worker, true).live_captions_started, c.started) << c.what;
    EXPECT_EQ(desk.live->sent().size(), c.keys_sent) << c.what;
    if (c.program && !c.program->is_absolute()) {
      EXPECT_TRUE(desk.live->started().empty()) << c.what;
    }
  }
  CaptionDesk desk;
  desk.live_captions_program.reset();
  auto worker = signed_in_worker(desk);
  (void)switch_on(*worker, true);
  EXPECT_EQ(desk.live->sent(), (std::vector<KeyInput>{{0x5B, false}, {0x11, false}, {0x4C, false},
                                                      {0x4C, true}, {0x11, true}, {0x5B, true}}));
}

TEST(SwitchOn, AnswersNoOneWhenTheRequesterStoppedWaitingButThePressesStay) {
  CaptionDesk desk;
  desk.open_zoom("zoom_call");
  desk.bus->on_press(kZoomWindow, "More options", meeting_fixture("zoom_more_menu"));
  auto worker = following(desk);
  auto [reply, answer] = sync::make_reply<SwitchOnResult>();
  answer = sync::ReplyReceiver<SwitchOnResult>();  // gone before the answer
  worker->handle(caption_command::SwitchOn{false, std::move(reply)});
  EXPECT_EQ(desk.bus->presses().size(), 2u);
}

}  // namespace
}  // namespace quv::app::testing
