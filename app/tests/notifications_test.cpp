// Nudges, their activations and answers, countdowns and the test notification over the fake notification centre,
// a controlled clock and recorded windows and events; the answers go to the stand-in service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/notifications/activation.hpp"
#include "app/notifications/activator.hpp"
#include "app/notifications/countdown.hpp"
#include "app/notifications/nudges.hpp"
#include "app/notifications/test_notification.hpp"
#include "app/platform/fake/fake_notification_center.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/time/time.hpp"
#include "quv-host/net/api_client.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/session/token_provider.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr int64_t kNow = 1'772'352'309'042;  // 2026-03-01T08:05:09.042Z
constexpr std::string_view kNudgeId = "0190f5d2-8b7a-7c3e-9f00-1234567890ab";

// What the windows, the tray and the pages saw.
class RecordedDesktop {
 public:
  struct Emitted {
    std::optional<std::string> label;
    std::string event;
    json::Value payload;
  };
  DesktopActions actions() {
    return DesktopActions{[this] { add("show main"); },
                          [this] { add("open quick-log"); },
                          [this](std::optional<std::string_view> label, std::string_view event, const json::Value& payload) {
                            std::lock_guard lock(mutex_);
                            emitted_.push_back(Emitted{label ? std::optional<std::string>(*label) : std::nullopt,
                                                       std::string(event), payload});
                          },
                          [this](const std::string& tooltip) {
                            add("tooltip " + tooltip);
                            return tray;
                          },
                          [this] { return tracker; }};
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }
  std::vector<Emitted> take_emitted() {
    std::lock_guard lock(mutex_);
    return std::exchange(emitted_, {});
  }
  bool tray = true;
  std::optional<std::string> tracker = "tracking";

 private:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<Emitted> emitted_;
};

NudgeDto nudge(std::string id = std::string(kNudgeId)) {
  return NudgeDto{std::move(id),
                  "N-gap-check",
                  "What now?",
                  "Nothing logged <for> an hour & more",
                  {{"switched", "Switched task", true}, {"same", "Still the same", false}},
                  "sent",
                  format_rfc3339_ms(kNow + 60'000)};
}

class NotificationsTest : public ::testing::Test {
 protected:
  std::shared_ptr<fake::FakeNotificationCenter> center = std::make_shared<fake::FakeNotificationCenter>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kNow);
  std::shared_ptr<Toasts> toasts = std::make_shared<Toasts>(center, clock);
  RecordedDesktop desktop;
  std::shared_ptr<NudgesState> nudges =
      std::make_shared<NudgesState>(toasts, desktop.actions(), nullptr, nullptr, nullptr);
  std::shared_ptr<CountdownState> countdown = std::make_shared<CountdownState>(nudges, clock);
  std::shared_ptr<ActivationSlots> slots = std::make_shared<ActivationSlots>();

  void SetUp() override {
    *slots->nudges.lock() = nudges;
    *slots->countdown.lock() = countdown;
    fake::FakeActivatorRegistry registry;
    register_toast_activator(*toasts, activation_handler(slots), registry);
  }
  std::vector<std::string> shown_keys() {
    std::vector<std::string> keys;
    auto shown = nudges->shown.lock();
    for (const auto& [key, spec] : *shown) keys.push_back(key);
    return keys;
  }
};

TEST_F(NotificationsTest, ANudgeIsShownOnlyWhenSentWellFormedAndFresh) {
  const struct {
    const char* what;
    std::function<void(NudgeDto&)> change;
    bool shown;
  } cases[] = {
      {"as sent", [](NudgeDto&) {}, true},
      {"status Sent", [](NudgeDto& n) { n.status = "Sent"; }, false},
      {"status expired", [](NudgeDto& n) { n.status = "expired"; }, false},
      {"a g in the id", [](NudgeDto& n) { n.id[35] = 'g'; }, false},
      {"hyphens misplaced", [](NudgeDto& n) { n.id = "0190f5d28-b7a-7c3e-9f00-1234567890ab"; }, false},
      {"expiring this millisecond", [](NudgeDto& n) { n.expires_at = format_rfc3339_ms(kNow); }, false},
      {"expiring next millisecond", [](NudgeDto& n) { n.expires_at = format_rfc3339_ms(kNow + 1); }, true},
      {"an expiry that is no time", [](NudgeDto& n) { n.expires_at = "tomorrow"; }, true},
  };
  for (const auto& c : cases) {
    NudgeDto n = nudge();
    c.change(n);
    auto shown = show_nudge_toast(*nudges, n);
    ASSERT_TRUE(shown) << c.what;
    EXPECT_EQ(*shown, c.shown) << c.what;
    EXPECT_EQ(center->on_screen(std::string(kNudgeId)).has_value(), c.shown) << c.what;
    clear_nudge_toast(*nudges, kNudgeId);
  }
}

TEST_F(NotificationsTest, TheToastCarriesTheLowerCaseIdTheKindAndOnlyValidButtons) {
  NudgeDto n = nudge("0190F5D2-8B7A-7C3E-9F00-1234567890AB");
  n.actions = {{"Yes", "Yes", false}, {"same", "Same", false}, {std::string(33, 'a'), "Long", false},
               {"other", "Other", true}};
  ASSERT_TRUE(show_nudge_toast(*nudges, n).value());
  ASSERT_TRUE(show_nudge_toast(*nudges, n).value());  // shown again: one entry, the toast replaced
  auto spec = center->on_screen(std::string(kNudgeId));
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->kind, "N_gap_check");
  EXPECT_EQ(spec->body, "Nothing logged <for> an hour & more");  // escaped where it is written, not here
  EXPECT_THAT(spec->actions, ElementsAre(ToastAction{"same", "Same", false}, ToastAction{"other", "Other", true}));
  EXPECT_THAT(shown_keys(), ElementsAre(std::string(kNudgeId)));
  // A clear in either case removes it.
  clear_nudge_toast(*nudges, "0190F5D2-8B7A-7C3E-9F00-1234567890AB");
  EXPECT_TRUE(shown_keys().empty());
  EXPECT_FALSE(center->on_screen(std::string(kNudgeId)));
}

TEST_F(NotificationsTest, LiveMessagesShowAndClearNudgesAndASettingsChangeWakesTheUpload) {
  int wakes = 0;
  auto hook = [&](std::string_view text) { live_message_hook(*nudges, [&] { ++wakes; }, text); };
  const std::string id(kNudgeId);
  const std::string nudge_json = R"({"id":")" + id +
                                 R"(","rule_key":"N-gap","title":"T","body":"B","status":"sent","expires_at":")" +
                                 format_rfc3339_ms(kNow + 60'000) +
                                 R"(","extra":1,"actions":[{"id":"same","label":"Same","opens_app":false}]})";
  hook(R"({"type":"nudge","nudge":)" + nudge_json + "}");
  EXPECT_TRUE(center->on_screen(id));
  hook(R"({"type":"nudge_cleared","nudge_id":")" + id + R"("})");
  EXPECT_FALSE(center->on_screen(id));
  // Unreadable ones show nothing.
  for (const std::string& bad : {
           R"({"type":"nudge","nudge":{"id":")" + id + R"(","rule_key":"N","title":"T","body":"B","status":"sent","actions":[]}})",
           R"({"type":"nudge","nudge":{"id":")" + id +
               R"(","rule_key":"N","title":"T","body":"B","status":"sent","expires_at":"x","actions":[{"id":"a","label":"A"}]}})",
           std::string(R"({"type":"nudge"})"), std::string("not json"), std::string(R"(["nudge"])")}) {
    hook(bad);
  }
  EXPECT_EQ(center->shows().size(), 1u);
  EXPECT_EQ(wakes, 0);
  hook(R"({"type":"account_changed","what":"settings"})");
  hook(R"({"type":"account_changed","what":"devices"})");
  hook(R"({"type":"account_changed"})");
  hook(R"({"type":"account_changed","what":["settings"]})");
  EXPECT_EQ(wakes, 1);
}

// The hook reads each message as the live connection's filter (and so every page) reads it: a key given twice keeps
// its last value, and what the filter refuses is not acted on.
TEST_F(NotificationsTest, LiveMessagesAreActedOnOnlyAsTheLiveFilterReadsThem) {
  const std::string id(kNudgeId);
  const std::string nudge_json = R"({"id":")" + id +
                                 R"(","rule_key":"N","title":"T","body":"B","status":"sent","expires_at":")" +
                                 format_rfc3339_ms(kNow + 60'000) + R"(","actions":[]})";
  // An array nested `levels` deep inside the message, which is one level itself.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  const struct {
    std::string message;
    bool wakes;
    bool shows;
  } cases[] = {
      {R"({"type":"account_changed","what":"settings"})", true, false},
      {R"({"type":"account_changed","what":"devices","what":"settings"})", true, false},
      {R"({"type":"account_changed","what":"settings","what":"devices"})", false, false},
      {R"({"type":"nudge","type":"account_changed","what":"settings"})", true, false},
      {R"({"type":"account_changed","type":"timeline_changed","what":"settings"})", false, false},
      {R"({"type":"account_changed","what":"settings","deep":)" + nested(127) + "}", true, false},
      {R"({"type":"account_changed","what":"settings","deep":)" + nested(128) + "}", false, false},
      {R"({"type":"Account_changed","what":"settings"})", false, false},
      {R"({"type":"account_changed","what":"settings"} x)", false, false},
      {R"({"type":"nudge","nudge":)" + nudge_json + "}", false, true},
      {R"({"type":"hello","type":"nudge","nudge":)" + nudge_json + "}", false, true},
      {R"({"type":"nudge","nudge":)" + nudge_json + R"(,"type":"nudges"})", false, false},
      {R"({"type":"nudge","deep":)" + nested(128) + R"(,"nudge":)" + nudge_json + "}", false, false},
  };
  for (const auto& c : cases) {
    int wakes = 0;
    live_message_hook(*nudges, [&] { ++wakes; }, c.message);
    EXPECT_EQ(wakes, c.wakes ? 1 : 0) << c.message;
    EXPECT_EQ(center->on_screen(id).has_value(), c.shows) << c.message;
    clear_nudge_toast(*nudges, id);
  }
}

TEST_F(NotificationsTest, ActivationsOfANudgeOpenWhatTheUserAskedFor) {
  const std::string id(kNudgeId);
  const struct {
    const char* what;
    std::string click;  // empty: closed by the user
    std::vector<std::string> windows;
    std::optional<json::Value> action;  // the payload's "action" of "nudge://action"; none: no event
  } cases[] = {
      {"the body", "nid=" + id, {"show main"}, json::Value(nullptr)},
      {"a button that opens the app", "nid=" + id + "&a=switched", {"open quick-log"}, json::Value("switched")},
      {"a background button", "nid=" + id + "&a=same", {}, std::nullopt},
      {"closed", "", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(show_nudge_toast(*nudges, nudge()).value());
    if (c.click.empty()) {
      center->close(id);
    } else {
      center->click(c.click);
    }
    EXPECT_EQ(desktop.take(), c.windows) << c.what;
    auto emitted = desktop.take_emitted();
    if (c.action) {
      ASSERT_EQ(emitted.size(), 1u) << c.what;
      EXPECT_EQ(emitted[0].label, std::nullopt) << c.what;
      EXPECT_EQ(emitted[0].event, "nudge://action");
      EXPECT_EQ(emitted[0].payload, (json::Value{{"nudge_id", id}, {"action", *c.action}}));
    } else {
      EXPECT_TRUE(emitted.empty()) << c.what;
    }
    EXPECT_TRUE(shown_keys().empty()) << c.what << ": the nudge is forgotten once handled";
  }
  // A button of a nudge the program no longer knows is not foreground; a body click still is.
  center->click("nid=" + id + "&a=switched");
  EXPECT_TRUE(desktop.take().empty());
  center->click("nid=" + id);
  EXPECT_THAT(desktop.take(), ElementsAre("show main"));
}

TEST_F(NotificationsTest, TheTestNotificationIsShownWithItsButtonsAndItsActivationsAreOnlyLogged) {
  log::Capture capture;
  test_notification(nudges, 0ms);
  auto spec = center->on_screen(std::string(kTestNotificationId));
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->kind, "N_gap");
  EXPECT_EQ(spec->title, "QUV test notification");
  EXPECT_THAT(spec->actions, ElementsAre(ToastAction{"yes", "Yes", false}, ToastAction{"other", "Other (speak)", true},
                                         ToastAction{"ignore", "Ignore", false}));
  EXPECT_TRUE(capture.contains(log::Level::Info, kToastLogTarget, "test notification shown: true"));
  const std::string id(kTestNotificationId);
  center->click("nid=" + id + "&a=other");
  EXPECT_TRUE(desktop.take().empty()) << "a foreground button of the test opens nothing";
  center->click("nid=" + id);
  EXPECT_THAT(desktop.take(), ElementsAre("show main"));
  center->close(id);
  EXPECT_TRUE(desktop.take_emitted().empty());
  for (const char* line : {"test notification: button other", "test notification: clicked",
                           "test notification: dismissed"}) {
    EXPECT_TRUE(capture.contains(log::Level::Info, kToastLogTarget, line)) << line;
  }
  EXPECT_THAT(shown_keys(), ElementsAre(id)) << "its entry stays";
  EXPECT_EQ(test_nudge(-5).expires_at, "1970-01-01T01:00:00.000Z");
}

CountdownIn countdown_in(std::string key, int64_t target, std::string shows = "left") {
  return CountdownIn{std::move(key), "0190F5D2-8B7A-7C3E-9F00-00000000000C", kNow - 600'000, target, std::move(shows),
                     "Time's up", "Plan ended", "Late: time's up", "Ended a while ago", "Done", "More",
                     "Keep going"};
}

TEST(CountdownText, DurationsAreWrittenShortUnderAnHourAndLongAbove) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {{0, "0:00"}, {999, "0:00"}, {307'000, "5:07"}, {3'599'999, "59:59"}, {3'600'000, "1:00:00"},
               {3'723'000, "1:02:03"}, {90'000'000, "25:00:00"}, {-5, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(countdown_duration_text(c.ms), c.text) << c.ms;
}

TEST_F(NotificationsTest, TheTooltipFollowsTheCountdownOnAControlledClock) {
  countdown_tick(*countdown);
  EXPECT_TRUE(desktop.take().empty()) << "no countdown ever set: the tooltip is not touched";
  countdown_set(*countdown, countdown_in("k1", kNow + 90'400));
  EXPECT_THAT(desktop.take(), ElementsAre("tooltip QUV \u00b7 1:31 left"));
  countdown_tick(*countdown);
  EXPECT_TRUE(desktop.take().empty()) << "the same text is not set again";
  clock->set_now_ms(kNow + 90'400 - 3'600'200 + 3'600'200);  // at the target
  countdown_set(*countdown, countdown_in("k2", kNow + 3'600'200 + 90'400));
  EXPECT_THAT(desktop.take(), ElementsAre("tooltip QUV \u00b7 1:00:01 left"));
  countdown_set(*countdown, countdown_in("k2", clock->now_ms()));
  EXPECT_THAT(desktop.take(), ElementsAre("tooltip QUV \u00b7 +0:00 over"));
  countdown_set(*countdown, countdown_in("k3", clock->now_ms() + 10'000'000, "so_far"));
  EXPECT_THAT(desktop.take(), ElementsAre("tooltip QUV \u00b7 11:30 so far"));
  desktop.tray = false;  // no tray icon: nothing is set, the text still moves on
  clock->advance_ms(65'000);
  countdown_tick(*countdown);
  desktop.tray = true;
  desktop.tracker = "paused";
  countdown_set(*countdown, std::nullopt);
  EXPECT_THAT(desktop.take(), ElementsAre("tooltip QUV \u00b7 12:35 so far", "tooltip QUV (paused)"));
  countdown_set(*countdown, countdown_in("k4", clock->now_ms() + 1'000));
  desktop.tracker = std::nullopt;
  countdown_set(*countdown, std::nullopt);
  EXPECT_THAT(desktop.take(), ElementsAre("tooltip QUV \u00b7 0:01 left", "tooltip QUV"));
}

// The ticker sleeps while no countdown is set, so setting one must wake it: were it left asleep, the tooltip would
// never move past the text written at the set.
TEST_F(NotificationsTest, TheTickerWakesForANewCountdownAndFollowsIt) {
  start_countdown_ticker(countdown, std::chrono::milliseconds(5));
  countdown_set(*countdown, countdown_in("k1", kNow + 90'400));
  clock->advance_ms(60'000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<std::string> seen;
  while (std::find(seen.begin(), seen.end(), "tooltip QUV · 0:31 left") == seen.end() &&
         std::chrono::steady_clock::now() < deadline) {
    for (std::string& line : desktop.take()) seen.push_back(std::move(line));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_THAT(seen, ElementsAre("tooltip QUV · 1:31 left", "tooltip QUV · 0:31 left"));
  // The ticker ends with the state; it may not touch this test's desktop once the state is gone.
  countdown_set(*countdown, std::nullopt);
  std::weak_ptr<CountdownState> watched = countdown;
  countdown.reset();
  *slots->countdown.lock() = nullptr;
  while (!watched.expired() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(watched.expired());
}

TEST_F(NotificationsTest, TheCountdownIsAnnouncedOnceAtItsTargetOnTimeOrLate) {
  const std::string toast_id = "0190f5d2-8b7a-7c3e-9f00-00000000000c";
  countdown_set(*countdown, countdown_in("k1", kNow + 2'000));
  EXPECT_TRUE(center->shows().empty());
  clock->advance_ms(2'000);
  countdown_tick(*countdown);
  countdown_tick(*countdown);
  ASSERT_EQ(center->shows().size(), 1u);
  const ToastSpec on_time = center->shows()[0];
  EXPECT_EQ(on_time.id, toast_id);
  EXPECT_EQ(on_time.kind, "QUV_countdown");
  EXPECT_EQ(on_time.title, "Time's up");
  EXPECT_THAT(on_time.actions, ElementsAre(ToastAction{"done", "Done", false}, ToastAction{"more", "More", false},
                                           ToastAction{"keep", "Keep going", false}));
  auto emitted = desktop.take_emitted();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].label, "main");
  EXPECT_EQ(emitted[0].event, "countdown://shown");
  EXPECT_EQ(emitted[0].payload, (json::Value{{"key", "k1"}, {"at", kNow + 2'000}, {"late", false}}));
  // The same countdown sent again announces nothing new.
  countdown_set(*countdown, countdown_in("k1", kNow + 2'000));
  EXPECT_EQ(center->shows().size(), 1u);

  // Another key removes the old toast; six minutes past its target the new one comes late at once.
  countdown_set(*countdown, countdown_in("k2", clock->now_ms() - 360'000));
  EXPECT_THAT(center->removals(), ElementsAre(toast_id));
  ASSERT_EQ(center->shows().size(), 2u);
  const ToastSpec late = center->shows()[1];
  EXPECT_EQ(late.kind, "QUV_countdown_late");
  EXPECT_EQ(late.title, "Late: time's up");
  EXPECT_EQ(late.body, "Ended a while ago");
  EXPECT_THAT(late.actions, ElementsAre(ToastAction{"done", "Done", false}, ToastAction{"keep", "Keep going", false}));
  emitted = desktop.take_emitted();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].payload, (json::Value{{"key", "k2"}, {"at", clock->now_ms()}, {"late", true}}));
  // Null removes the shown toast.
  countdown_set(*countdown, std::nullopt);
  EXPECT_THAT(center->removals(), ElementsAre(toast_id, toast_id));
}

TEST_F(NotificationsTest, AToastThatFailsIsNotTriedAgainForItsKey) {
  log::Capture capture;
  center->show_error = PlatformError::unavailable("Notify");
  countdown_set(*countdown, countdown_in("k1", kNow));
  countdown_tick(*countdown);
  EXPECT_TRUE(capture.contains(log::Level::Warn, kToastLogTarget,
                               "the countdown's notification wasn't shown: unavailable: toast notifications: "
                               "unavailable: Notify"));
  center->show_error.reset();
  countdown_tick(*countdown);
  EXPECT_TRUE(center->shows().empty());
  EXPECT_TRUE(desktop.take_emitted().empty());
}

TEST_F(NotificationsTest, TheCountdownToastAnswersTheInterface) {
  const std::string toast_id = "0190f5d2-8b7a-7c3e-9f00-00000000000c";
  countdown_set(*countdown, countdown_in("k1", kNow));
  const int64_t shown_at = kNow;
  (void)desktop.take_emitted();
  (void)desktop.take();
  const struct {
    const char* what;
    std::string click;  // empty: closed
    std::optional<std::string> answer;  // "null" for a body click; none: no event
    bool removed;
    bool main;
  } cases[] = {
      {"the body", "nid=" + toast_id, "null", false, true},
      {"keep", "nid=" + toast_id + "&a=keep", R"("keep")", true, false},
      {"done, the id in upper case", "nid=0190F5D2-8B7A-7C3E-9F00-00000000000C&a=done", R"("done")", true, false},
      {"an unknown button", "nid=" + toast_id + "&a=later", std::nullopt, true, false},
      {"closed", "", std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(toasts->show_toast(center->shows().front()));  // on screen again for the close
    const size_t removals = center->removals().size();
    clock->advance_ms(1'000);
    if (c.click.empty()) {
      center->close(toast_id);
    } else {
      center->click(c.click);
    }
    EXPECT_EQ(center->removals().size() - removals, c.removed ? 1u : 0u) << c.what;
    EXPECT_EQ(desktop.take() == std::vector<std::string>{"show main"}, c.main) << c.what;
    auto emitted = desktop.take_emitted();
    if (!c.answer) {
      EXPECT_TRUE(emitted.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(emitted.size(), 1u) << c.what;
    EXPECT_EQ(emitted[0].label, "main");
    EXPECT_EQ(emitted[0].event, "countdown://answer");
    EXPECT_EQ(emitted[0].payload, (json::Value{{"key", "k1"},
                                               {"answer", *json::parse(*c.answer)},
                                               {"late", false},
                                               {"shown_at", shown_at},
                                               {"at", clock->now_ms()}}))
        << c.what;
  }
}

// Answers to the stand-in service, through the application's own API caller with a signed-in session.
class NudgeAnswerTest : public NotificationsTest {
 protected:
  void SetUp() override {
    NotificationsTest::SetUp();
    auto session = service.sign_in();
    auto tokens_read = host::read_auth_tokens(session.answer.dump());
    ASSERT_TRUE(tokens_read);
    auto& store = client->session();
    quv::test::block_on(*runtime, store.load_session());
    ASSERT_TRUE(quv::test::block_on(*runtime, store.save_session(*tokens_read, client->now_ms(), std::nullopt)));
    nudges->api = host::ApiClient::create(tokens, service.base_url(), "1.1.1");
    nudges->tokens = tokens;
    nudges->runtime = runtime;
    // A nudge of the service's own, near the real time.
    const json::Value made = service.control("POST", "/nudges", "{}").json();
    made_id = made["nudge"]["id"].get<std::string>();
    clock->set_now_ms(now_ms());
    auto read = read_nudge(made["nudge"]);
    ASSERT_TRUE(read);
    ASSERT_TRUE(show_nudge_toast(*nudges, *read).value());
  }
  // The answers and dismissals the service received, once `count` are there (or after a few seconds).
  json::Value answers(size_t count) {
    for (int i = 0; i < 500; ++i) {
      json::Value got = service.control("GET", "/nudges/answers").json()["answers"];
      if (got.size() >= count) return got;
      std::this_thread::sleep_for(10ms);
    }
    return service.control("GET", "/nudges/answers").json()["answers"];
  }
  // The service's nudge shown again.
  NudgeDto fresh_nudge() {
    NudgeDto n = nudge(made_id);
    n.expires_at = format_rfc3339_ms(clock->now_ms() + 60'000);
    return n;
  }
  std::vector<std::string> answer_statuses() {
    std::vector<std::string> out;
    for (const auto& request : service.requests("?path_prefix=/v1/nudges/")) {
      out.push_back(request["path"].get<std::string>() + " " + json::to_text(request["status"]));
    }
    return out;
  }

  quv::testing::StandIn service;
  std::shared_ptr<sync::Runtime> runtime = std::make_shared<sync::Runtime>();
  std::shared_ptr<quv::test::FakeVault> vault = std::make_shared<quv::test::FakeVault>();
  std::shared_ptr<host::ServiceClient> client = *host::ServiceClient::create("1.1.1", service.base_url(), vault, *runtime);
  std::shared_ptr<host::HostTokenProvider> tokens = std::make_shared<host::HostTokenProvider>(client);
  std::string made_id;
};

TEST_F(NudgeAnswerTest, AButtonAndADismissalReachTheService) {
  center->click("nid=" + made_id + "&a=same");
  json::Value got = answers(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["kind"], "answer");
  EXPECT_EQ(got[0]["action"], "same");
  EXPECT_EQ(got[0]["tapped_at"], format_rfc3339_ms(clock->now_ms()));
  // A later dismissal of the same toast still goes out; a body click sends nothing.
  ASSERT_TRUE(show_nudge_toast(*nudges, fresh_nudge()).value());
  center->click("nid=" + made_id);
  center->close(made_id);
  got = answers(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]["kind"], "dismiss");
  EXPECT_EQ(got[1]["at"], format_rfc3339_ms(clock->now_ms()));
}

TEST_F(NudgeAnswerTest, A401LeadsToOneRefreshAndOneSecondSend) {
  service.script(R"({"match":{"path":"/v1/nudges/:id/answer"},"status":401,"times":1})");
  center->click("nid=" + made_id + "&a=same");
  ASSERT_EQ(answers(1).size(), 1u);
  EXPECT_EQ(service.requests("?path=/v1/auth/refresh").size(), 1u);
  EXPECT_THAT(answer_statuses(), ElementsAre("/v1/nudges/" + made_id + "/answer 401",
                                             "/v1/nudges/" + made_id + "/answer 200"));
}

TEST_F(NudgeAnswerTest, AnAnswerThatFailsForGoodIsLoggedWithTheNudgeId) {
  log::Capture capture;
  service.script(R"({"match":{"path":"/v1/nudges/:id/answer"},"status":401,"times":2})");
  center->click("nid=" + made_id + "&a=same");
  const std::string line = "nudge answer refused (401) for nudge " + made_id;
  for (int i = 0; i < 500 && !capture.contains(log::Level::Warn, kToastLogTarget, line); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(capture.contains(log::Level::Warn, kToastLogTarget, line));
  EXPECT_EQ(answer_statuses().size(), 2u) << "no third try";
  EXPECT_TRUE(answers(0).empty());
  for (const auto& emitted : desktop.take_emitted()) EXPECT_NE(emitted.event, "nudge://action");

  service.script(R"({"match":{"path":"/v1/nudges/:id/dismiss"},"status":503})");
  ASSERT_TRUE(show_nudge_toast(*nudges, fresh_nudge()).value());
  center->close(made_id);
  const std::string refused = "nudge answer refused (503) for nudge " + made_id;
  for (int i = 0; i < 500 && !capture.contains(log::Level::Warn, kToastLogTarget, refused); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(capture.contains(log::Level::Warn, kToastLogTarget, refused));
}

}  // namespace
}  // namespace quv::app
