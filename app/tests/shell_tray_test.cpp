// The tray: its menu, the pause ends of its items, following the tracker's status from the tracker thread without
// touching the tray off the main thread, pausing and resuming through the real tracker, and the update offer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/shell/tray.hpp"
#include "app/tests/shell_fixture.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app::testing {
namespace {

constexpr int64_t kHourMs = 3'600'000;
constexpr int64_t kDayMs = 86'400'000;

TEST(TrayMenu, IsBuiltInItsOrderWithResumeDisabled) {
  std::vector<std::string> ids, texts;
  for (const fw::MenuItem& item : tray_menu()) {
    ids.push_back(item.id);
    texts.push_back(item.text);
  }
  EXPECT_THAT(ids, ::testing::ElementsAre("open", "quick_log", "meeting_capture", "pause", "resume", "", "quit"));
  EXPECT_THAT(texts, ::testing::ElementsAre("Open QUV", "Quick log", "Meeting capture", "Pause tracking",
                                            "Resume tracking", "", "Quit QUV"));
  const fw::MenuItem& pause = tray_menu()[3];
  ASSERT_EQ(pause.items.size(), 3u);
  EXPECT_EQ(pause.items[2].id, "pause_tomorrow");
  EXPECT_EQ(pause.items[2].text, "Until tomorrow");
  EXPECT_FALSE(tray_menu()[4].enabled);
  const fw::Icon icon = tray_icon_image();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

TEST(TrayPause, EndsOfThePauseItems) {
  const int64_t now = *parse_rfc3339_ms("2024-05-01T08:00:00Z");
  const int64_t ist = 19'800'000;  // UTC+05:30
  const struct {
    const char* item;
    int64_t now;
    std::optional<int64_t> offset;
    std::optional<int64_t> until;
  } cases[] = {
      {"pause_15m", now, ist, now + 900'000},
      {"pause_1h", now, ist, now + kHourMs},
      {"pause_tomorrow", *parse_rfc3339_ms("2024-01-01T20:00:00Z"), ist, *parse_rfc3339_ms("2024-01-02T18:30:00Z")},
      // A millisecond before local midnight, and exactly at it (the following one, a day later).
      {"pause_tomorrow", *parse_rfc3339_ms("2024-01-01T18:29:59.999Z"), ist, *parse_rfc3339_ms("2024-01-01T18:30:00Z")},
      {"pause_tomorrow", *parse_rfc3339_ms("2024-01-01T18:30:00Z"), ist, *parse_rfc3339_ms("2024-01-02T18:30:00Z")},
      // The local time could not be read: the next UTC midnight.
      {"pause_tomorrow", now, std::nullopt, *parse_rfc3339_ms("2024-05-02T00:00:00Z")},
      {"pause", now, ist, std::nullopt},
      {"resume", now, ist, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_pause_end_ms(c.item, c.now, c.offset), c.until) << c.item << " " << c.now;
}

TEST(TrayPause, UntilTomorrowUsesTheZonesOffsetAtThatMoment) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "IST-5:30", 1);
  ::tzset();
  const int64_t now = *parse_rfc3339_ms("2024-01-01T20:00:00Z");
  EXPECT_EQ(tray_pause_end_ms("pause_tomorrow", now, local_utc_offset_ms(now)), *parse_rfc3339_ms("2024-01-02T18:30:00Z"));
  previous ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
}

TEST(TrayStatus, OnlyAPausedStateCountsAsPaused) {
  const struct {
    fw::Json payload;
    bool paused;
  } cases[] = {
      {{{"state", "paused"}}, true},   {{{"state", "tracking"}}, false}, {{{"state", "disabled"}}, false},
      {{{"state", "Paused"}}, false},  {{{"state", 1}}, false},          {fw::Json::object(), false},
      {fw::Json::array({"paused"}), false}, {"paused", false},           {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(status_is_paused(c.payload), c.paused) << c.payload.dump();
}

TEST(TrayStatus, StatusEventsFromAnotherThreadChangeTheTrayOnlyOnTheMainThread) {
  ShellApp shell;
  shell.start();
  auto tray = shell.tray();
  std::thread emitter([&] { shell.handle().emit("tracker://status", fw::Json{{"state", "paused"}}); });
  emitter.join();
  ASSERT_TRUE(eventually([&] { return tray->tooltip() == "QUV (paused)"; }));
  EXPECT_FALSE(tray->item("pause")->enabled);
  EXPECT_TRUE(tray->item("resume")->enabled);

  std::thread again([&] { shell.handle().emit("tracker://status", fw::Json{{"state", "disabled"}}); });
  again.join();
  ASSERT_TRUE(eventually([&] { return tray->tooltip() == "QUV"; }));
  EXPECT_TRUE(tray->item("pause")->enabled);
  EXPECT_FALSE(tray->item("resume")->enabled);
  EXPECT_THAT(tray->changes_off_main_thread(), ::testing::IsEmpty());
}

TEST(TrayStatus, PauseAndResumeGoThroughTheTrackerAndBackToTheTray) {
  ShellApp shell;
  shell.start();
  shell.track_as("user-a");
  auto tray = shell.tray();
  auto state = shell.state();
  const int64_t before = now_ms();

  ASSERT_TRUE(tray->choose("pause_1h"));
  ASSERT_TRUE(eventually([&] { return tray->tooltip() == "QUV (paused)"; }));
  const TrackerStatus paused = tracker_status_snapshot(*state->tracker_status);
  EXPECT_EQ(paused.state, TrackingState::Paused);
  ASSERT_TRUE(paused.paused_until_ms);
  EXPECT_GE(*paused.paused_until_ms, before + kHourMs);
  EXPECT_LE(*paused.paused_until_ms, now_ms() + kHourMs);
  EXPECT_FALSE(tray->item("pause")->enabled);
  EXPECT_FALSE(tray->choose("pause_15m")) << "the pause items are off while paused";

  ASSERT_TRUE(tray->choose("resume"));
  ASSERT_TRUE(eventually([&] { return tray->tooltip() == "QUV"; }));
  EXPECT_EQ(tracker_status_snapshot(*state->tracker_status).state, TrackingState::Tracking);
  EXPECT_THAT(tray->changes_off_main_thread(), ::testing::IsEmpty())
      << "the tracker's status reaches the tray through the main thread";

  // Quitting works while paused too.
  ASSERT_TRUE(tray->choose("pause_tomorrow"));
  ASSERT_TRUE(eventually([&] { return tray->tooltip() == "QUV (paused)"; }));
  const TrackerStatus tomorrow = tracker_status_snapshot(*state->tracker_status);
  ASSERT_TRUE(tomorrow.paused_until_ms);
  EXPECT_LE(*tomorrow.paused_until_ms, now_ms() + kDayMs);
  ASSERT_TRUE(tray->choose("quit"));
  EXPECT_EQ(shell.wait_exit(), 0);
}

TEST(TrayStatus, PauseWithTheTrackerGoneChangesNothing) {
  ShellApp shell;
  shell.start();
  auto state = shell.state();
  shutdown_tracker(state->tracker);
  ASSERT_TRUE(eventually([&] { return state->tracker.is_closed(); }));
  ASSERT_TRUE(shell.tray()->choose("pause_15m"));
  shell.backend()->sync([] {});
  EXPECT_EQ(shell.tray()->tooltip(), "QUV");
}

TEST(TrayUpdate, TheUpdateItemIsOfferedOnceBeforeTheSeparator) {
  log::Capture logs;
  ShellApp shell;
  shell.start();
  auto tray = shell.tray();
  tray->fail_next("insert_item", "no menu");
  shell.backend()->sync([&] { offer_update(shell.handle(), "1.2.0"); });
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::tray", "tray: couldn't offer the update: no menu"));
  EXPECT_FALSE(tray->item("update"));

  shell.backend()->sync([&] { offer_update(shell.handle(), "1.2.0"); });
  shell.backend()->sync([&] { offer_update(shell.handle(), "1.3.0"); });
  auto menu = tray->menu();
  ASSERT_EQ(menu.size(), 8u);
  EXPECT_EQ(menu[5].id, "update");
  EXPECT_EQ(menu[5].text, "Restart to update");
  EXPECT_EQ(menu[6].kind, fw::MenuItem::Kind::Separator);
  EXPECT_TRUE(logs.contains(log::Level::Info, "quv_desktop_lib::tray", "tray offers update 1.2.0"));
  EXPECT_FALSE(logs.contains(log::Level::Info, "quv_desktop_lib::tray", "tray offers update 1.3.0"));
}

}  // namespace
}  // namespace quv::app::testing
