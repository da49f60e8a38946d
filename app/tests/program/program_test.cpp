// The real program, started as a user starts it: what the desktop shows and what is left on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/meetings/meeting_queue.hpp"
#include "app/meetings/meeting_store.hpp"
#include "app/tests/program/program_fixture.hpp"
#include "app/upload/store_claim.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/time/time.hpp"
#include "quv-core/url/url.hpp"
#include "quv-host/session/vault.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sqlite/sqlite.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

using ::testing::HasSubstr;

class ProgramTest : public ::testing::Test {
 protected:
  quv::testing::StandIn service;
  TrayWatcher tray;
  Home home;
};

TEST_F(ProgramTest, StartsWithTheMainWindowTheTrayAndItsBackgroundParts) {
  ASSERT_TRUE(tray.ok());
  Program program(home, service.base_url());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.output() << program.errors();
  EXPECT_TRUE(eventually([] { return window_shown("QUV"); })) << "the main window is on screen";

  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item) << "the tray item registered with the desktop";
  EXPECT_EQ(tray.property(*item, "Title"), "QUV");
  EXPECT_EQ(tray.property(*item, "Status"), "Active");
  std::vector<std::string> labels;
  for (const auto& entry : tray.menu(*item)) {
    if (entry.visible) labels.push_back(entry.label);
  }
  EXPECT_THAT(labels, ::testing::IsSupersetOf({"Open QUV", "Quick log", "Meeting capture", "Pause tracking",
                                               "Resume tracking", "Quit QUV"}));
  const auto* resume = TrayWatcher::entry(tray.menu(*item), "Resume tracking");
  ASSERT_NE(resume, nullptr);
  EXPECT_FALSE(resume->enabled);

  // The stores are open and the tracker runs.
  EXPECT_TRUE(std::filesystem::exists(home.data_dir() / "outbox.sqlite3"));
  EXPECT_TRUE(std::filesystem::exists(home.data_dir() / "meetings.sqlite3"));
  EXPECT_TRUE(program.running());
}

TEST_F(ProgramTest, AutostartStartsHiddenWithTheTray) {
  Program program(home, service.base_url(), {"--autostart"});
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  // The tray item registers after the set-up, which has hidden the main window by then.
  EXPECT_TRUE(tray.wait_for_item(program.pid()));
  EXPECT_TRUE(eventually([] { return !window_shown("QUV"); }));
  EXPECT_TRUE(program.running());
}

TEST_F(ProgramTest, QuitFromTheTrayEndsTheProgramWithZero) {
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_EQ(program.wait_exit(), 0) << program.output() << program.errors();
}

TEST_F(ProgramTest, ASecondStartHandsItsArgumentsOverAndEnds) {
  Program first(home, service.base_url());
  ASSERT_TRUE(first.wait_for_output("QUV desktop started")) << first.errors();
  Program second(home, service.base_url(), {"quv://auth/verify?token=" + std::string(43, 'a')});
  EXPECT_EQ(second.wait_exit(), 0) << second.output() << second.errors();
  EXPECT_THAT(second.output(), ::testing::Not(HasSubstr("QUV desktop started")));
  // The first has its link, and with no Google sign-in started it signs nobody in.
  EXPECT_TRUE(first.wait_for_output("a sign-in link came with no Google sign-in waiting; ignored"))
      << first.output();
  EXPECT_TRUE(service.requests("?path=/v1/auth/verify").empty());
  EXPECT_TRUE(first.running());
}

// Whether the quick-log window (608 by 360, the size it is made at) is on screen.
bool quick_log_shown() {
  for (const ShownWindow& window : shown_windows()) {
    if (window.title == "QUV" && window.width == 608 && window.height == 360) return true;
  }
  return false;
}

// The quick-log shortcut the user chose (kept in the settings, registered at the start), pressed on the X display
// once signed in, opens the quick-log window: with Shift and a letter as much as with Ctrl, Alt and one.
TEST_F(ProgramTest, TheQuickLogShortcutTheUserChoseOpensTheQuickLogWindow) {
  using fw::testing::XKeyboard;
  const struct {
    const char* accelerator;
    std::initializer_list<xcb_keysym_t> keys;
    const char* email;  // one account each: a code is told apart from an earlier one by its account
  } cases[] = {
      {"Ctrl+Shift+K", {XKeyboard::kControl, XKeyboard::kShift, 'k'}, "ada@example.com"},
      {"Ctrl+Alt+J", {XKeyboard::kControl, XKeyboard::kAlt, 'j'}, "grace@example.com"},
  };
  for (const auto& c : cases) {
    // Each case is a user who never signed in on this desktop: the keyring is the display's, not the home's, and
    // would sign the next case's program in with the session the last one saved.
    if (auto kept = host::open_secret_service_vault(url::parse(service.base_url())->hostname())) kept->remove();
    Home user;
    std::filesystem::create_directories(user.data_dir());
    std::ofstream(user.data_dir() / "settings.json") << R"({"quick_log_shortcut":")" << c.accelerator << R"("})";
    Program program(user, service.base_url());
    ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
    EXPECT_THAT(program.output(), ::testing::Not(HasSubstr("a shortcut was not registered"))) << c.accelerator;
    // Signed in once the program opens a live connection of its own; until then the shortcut shows the main window.
    const auto live_connections = [&] {
      std::set<std::string> ids;
      const json::Value open = service.control("GET", "/live/connections").json();
      if (const auto* connections = json::find_member(open, "connections"); connections && connections->is_array()) {
        for (const auto& connection : *connections) ids.insert(json::to_text(connection.value("id", json::Value())));
      }
      return ids;
    };
    const std::set<std::string> before = live_connections();
    sign_in_by_code(service, c.email);
    ASSERT_TRUE(eventually([&] {
      for (const std::string& id : live_connections()) {
        if (!before.count(id)) return true;
      }
      return false;
    }));
    ASSERT_TRUE(eventually([] { return !quick_log_shown(); })) << "a quick-log window of an earlier start";
    XKeyboard keyboard;
    ASSERT_TRUE(keyboard.chord(c.keys)) << c.accelerator;
    EXPECT_TRUE(eventually(quick_log_shown)) << c.accelerator << " opened no quick-log window";
  }
}

// The picture of the shown quick-log window (608 wide, the topmost of them); none while there is none.
std::optional<WindowPicture> quick_log_picture() {
  std::optional<WindowPicture> picture;
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (!xcb_connection_has_error(x)) {
    for_each_shown_window(x, [&](xcb_window_t id, const std::string& title) {
      if (title != "QUV") return;
      std::optional<WindowPicture> shot = window_picture(x, id);
      if (shot && shot->width == 608) picture = std::move(shot);
    });
  }
  xcb_disconnect(x);
  return picture;
}

// How many of a picture's pixels are drawn in the colour of a recording (the level meter's bars and a microphone
// listening, light and dark): a box that shows listening has hundreds.
int recording_pixels(const WindowPicture& picture) {
  const int colours[][3] = {{0xb4, 0x45, 0x2a}, {0xee, 0x8c, 0x6e}};
  int count = 0;
  for (size_t at = 0; at + 3 < picture.pixels.size(); at += 4) {
    const int b = static_cast<unsigned char>(picture.pixels[at]);
    const int g = static_cast<unsigned char>(picture.pixels[at + 1]);
    const int r = static_cast<unsigned char>(picture.pixels[at + 2]);
    for (const auto& colour : colours) {
      if (std::abs(r - colour[0]) + std::abs(g - colour[1]) + std::abs(b - colour[2]) <= 24) ++count;
    }
  }
  return count;
}

// The quick-log box's first use on a computer without a microphone (no sound server answers): opened by its
// shortcut once signed in, it opens for typing, never trying to listen, and sends the log typed into it with Enter,
// whatever of the code behind the box was still arriving when it showed.
TEST_F(ProgramTest, WithoutAMicrophoneTheQuickLogBoxOpensForTypingAndSendsALogTypedInIt) {
  using fw::testing::XKeyboard;
  home.extra_environment = {{"PULSE_SERVER", "unix:" + (home.base() / "no-sound-server").string()}};
  // The box opens with the caret in its field: a caret that does not blink lets the test see the box come to rest.
  std::filesystem::create_directories(home.base() / "config" / "gtk-3.0");
  std::ofstream(home.base() / "config" / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
  std::filesystem::create_directories(home.data_dir());
  std::ofstream(home.data_dir() / "settings.json") << R"({"quick_log_shortcut":"Ctrl+Alt+J"})";
  install_stand_in_browser(home);  // should a key reach "Continue with Google", no real browser opens
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  sign_in_by_code(service, "ada@example.com");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return service.control("GET", "/live/connections").json()["connections"].size() == 1; }))
      << program.output();

  Keyboard keyboard;
  ASSERT_TRUE(keyboard.chord({XKeyboard::kControl, XKeyboard::kAlt, 'j'}));
  ASSERT_TRUE(eventually(quick_log_shown)) << program.output();
  // Shown over the main window: the box is the topmost window of the program's title.
  ASSERT_TRUE(keyboard.focus_topmost("QUV"));
  ASSERT_TRUE(keyboard.wait_until_still());
  // Open for typing, with nothing drawn as listening.
  const std::optional<WindowPicture> opened = quick_log_picture();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(write_png(*opened, screens_folder() / "program-quick-log-no-microphone.png"));
  EXPECT_EQ(recording_pixels(*opened), 0);
  ASSERT_TRUE(keyboard.type("reading the paper"));
  ASSERT_TRUE(keyboard.key(Keyboard::kReturn));

  const auto sent = [&] {
    for (const auto& request : service.requests("?method=POST&path=/v1/logs")) {
      const bool typed = request["body"].get<std::string>().find("reading the paper") != std::string::npos;
      if (typed && request["status"] == 202) return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually(sent)) << service.requests("?path=/v1/logs").dump() << program.errors();
  // The box asked whether a microphone is there and, hearing there is none, never opened one: a recording tried
  // would have looked for the microphone's format, and told the user there is none (the box's one toast of that).
  EXPECT_THAT(program.output(), HasSubstr("voice: checking the microphone failed"));
  EXPECT_THAT(program.output(), ::testing::Not(HasSubstr("reading the microphone's format")));
}

TEST_F(ProgramTest, SignsInWithGoogleThroughTheBrowserAndTheDesktopsHandlerOfQuvLinks) {
  install_stand_in_browser(home);
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  // The program is the desktop's handler of quv: links, beside the user's browser.
  EXPECT_THAT(read_file(home.data_home() / "applications" / (std::string(kIdentifier) + ".desktop")),
              HasSubstr("\nExec=" + desktop_program() + " %u\n"));
  EXPECT_EQ(read_file(home.base() / "config" / "mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\n"
            "x-scheme-handler/https=stand-in-browser.desktop\n"
            "x-scheme-handler/quv=" + std::string(kIdentifier) + ".desktop\n");
  Keyboard keyboard;
  continue_with_google(keyboard, home);

  const auto browser = [&] { return browser_log(home); };
  // The link's start is a whole program start on a machine that may be busy: time for it to hand over and end.
  ASSERT_TRUE(eventually([&] { return browser().find("exit ") != std::string::npos; }))
      << browser();
  EXPECT_THAT(browser(), HasSubstr("open " + service.base_url() + "/v1/auth/google/start?return=app&code_challenge="));
  EXPECT_THAT(browser(), HasSubstr("link quv://auth/verify?token="));
  // The later start that the desktop made for the link handed it over and ended.
  EXPECT_THAT(browser(), HasSubstr("exit 0"));
  // The running program finished the sign-in with the verifier of the challenge it sent.
  EXPECT_TRUE(eventually([&] { return signed_in_at(service, "code_verifier"); }));
  EXPECT_TRUE(program.running());
}

TEST_F(ProgramTest, SignsInByCodeThenTracksTheUserAndQuitStoresTheOpenSpan) {
  // Should a key reach "Continue with Google", no real browser opens.
  install_stand_in_browser(home);
  ActiveWindows windows;
  ASSERT_TRUE(windows.ok());
  ASSERT_TRUE(tray.ok());
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  sign_in_by_code(service, "ada@example.com");
  if (HasFatalFailure()) return;

  // The user switches between two other programs (this test and the service's node). An application's span is
  // stored when the other takes its place; once that happened, the newer one's span is the open one.
  const auto stored = [&](const std::string& app) {
    size_t count = 0;
    for (const std::string& event : outbox_events(home)) {
      count += event.find("\"app\":\"" + app + "\"") != std::string::npos ? 1 : 0;
    }
    return count;
  };
  const std::pair<pid_t, std::string> apps[] = {{::getpid(), "quv_program_tests"}, {service.pid(), "node"}};
  std::optional<size_t> open_app;
  size_t open_before = 0;
  windows.activate("Draft", apps[0].first);
  for (size_t turn = 1; turn <= 8 && !open_app; ++turn) {
    const std::string& previous = apps[(turn - 1) % 2].second;
    const size_t before = stored(previous);
    open_before = stored(apps[turn % 2].second);
    windows.activate("Draft", apps[turn % 2].first);
    // A turn's window is given up for the other once the tracker's five-second sampling has had time to pass it
    // several times over.
    if (eventually([&] { return stored(previous) > before; }, milliseconds(20'000))) open_app = turn % 2;
  }
  ASSERT_TRUE(open_app) << "the tracker records the signed-in user's windows";

  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_EQ(program.wait_exit(), 0) << program.output() << program.errors();
  EXPECT_GT(stored(apps[*open_app].second), open_before) << "the open span is stored at the exit";
}

// The stand-in's day of an account (GET /v1/timeline as the service answers it) from an hour before `around_ms`
// to an hour after: the layers of `lane` still shown.
std::vector<json::Value> day_layers(const quv::testing::StandIn& service, const std::string& email, int64_t around_ms,
                                    std::string_view lane) {
  const std::string query = "/timeline?email=" + email + "&from=" + format_rfc3339_ms(around_ms - 3'600'000) +
                            "&to=" + format_rfc3339_ms(around_ms + 3'600'000);
  std::vector<json::Value> out;
  const json::Value day = service.control("GET", query).json();
  if (const auto* layers = json::find_member(day, "layers"); layers && layers->is_array()) {
    for (const auto& layer : *layers) {
      if (layer.value("lane", "") == lane && layer.value("deleted_at", json::Value()).is_null()) out.push_back(layer);
    }
  }
  return out;
}

// What the tracker sees reaches the day: the browser the user has in front shows, by the name it goes by on every
// platform and with its site, in the Laptop lane of the day the service answers, from this computer, over the time
// it was in front.
TEST_F(ProgramTest, TheBrowserTheUserHasInFrontShowsWithItsSiteInTheLaptopLaneOfTheDay) {
  install_stand_in_browser(home);  // should a key reach "Continue with Google", no real browser opens
  ActiveWindows windows;
  ASSERT_TRUE(windows.ok());
  // The user's browser: a program whose image is named as Debian's Firefox, which shows the page's address in its
  // title.
  const std::filesystem::path image = home.base() / "firefox-esr";
  std::filesystem::copy_file("/bin/sleep", image);
  std::filesystem::permissions(image, std::filesystem::perms::owner_all);
  const pid_t browser = spawn_process({image.string(), "600"}, home.environment(service.base_url()),
                                      home.base() / "firefox.out", home.base() / "firefox.err");
  ASSERT_GT(browser, 0);
  struct Ended {
    pid_t pid;
    ~Ended() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } ended{browser};

  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  const std::string email = "lanes@example.com";
  sign_in_by_code(service, email);
  if (HasFatalFailure()) return;

  const int64_t shown_at = now_ms();
  windows.activate("Release notes - docs.example.org/guide \xE2\x80\x94 Mozilla Firefox", browser);
  const auto browser_layers = [&] {
    std::vector<json::Value> found;
    for (const json::Value& layer : day_layers(service, email, shown_at, "laptop")) {
      if (layer.value("app", "") == "firefox") found.push_back(layer);
    }
    return found;
  };
  // The tracker stores what is in front at least once a minute and uploads it then.
  ASSERT_TRUE(eventually([&] { return !browser_layers().empty(); }))
      << json::to_text(service.events(email)) << program.output();
  const int64_t seen_by = now_ms();

  const std::vector<json::Value> layers = browser_layers();
  ASSERT_EQ(layers.size(), 1u) << json::to_text(json::Value(layers));
  const json::Value& layer = layers.front();
  EXPECT_EQ(layer.value("domain", ""), "docs.example.org");
  const json::Value events = service.events(email);
  ASSERT_FALSE(events["events"].empty());
  EXPECT_EQ(layer.value("device_id", ""), events["events"][0].value("device_id", "")) << "the layer of this computer";
  const int64_t start = parse_rfc3339_ms(layer.value("start_at", "")).value_or(0);
  const int64_t end = parse_rfc3339_ms(layer.value("end_at", "")).value_or(0);
  EXPECT_GE(start, shown_at - 1'000) << "not before the window came to the front";
  EXPECT_GT(end, start);
  EXPECT_LE(end, seen_by);
}

// What an earlier run queued for `user` and could not deliver: the record of `meeting` and `count` lines of it.
void queue_earlier_meeting(const Home& home, const std::string& user, const std::string& meeting, int count) {
  auto store = open_meeting_store(home.data_dir());
  ASSERT_TRUE(store.has_value()) << store.error().text();
  MeetingState state(*store, settings::MeetingWatch{}, CaptionSender());
  {
    auto db = state.store->lock();
    ASSERT_TRUE(claim_meeting_ops(*db, user).has_value());
  }
  *state.signed_in_user.lock() = user;
  MeetingOp record;
  record.kind = MeetingOp::Kind::Meeting;
  record.meeting_id = meeting;
  record.body = R"({"source":"desktop","platform":"teams","title":"Weekly sync","language":"en",)"
                R"("started_at":"2025-01-06T09:00:00.000Z","ended_at":null})";
  ASSERT_TRUE(meeting_queue(state, record).has_value());
  MeetingOp lines;
  lines.kind = MeetingOp::Kind::Lines;
  lines.meeting_id = meeting;
  for (int i = 0; i < count; ++i) {
    char id[37];
    std::snprintf(id, sizeof id, "0190a5b0-0001-7000-8000-%012x", i);
    lines.lines.push_back(LineIn{id, R"({"id":")" + std::string(id) + R"(","seq":)" + std::to_string(i) +
                                         R"(,"speaker":"Ana","text":"line )" + std::to_string(i) +
                                         R"(","started_at":"2025-01-06T09:00:01.000Z","ended_at":"2025-01-06T09:00:02.000Z"})"});
  }
  ASSERT_TRUE(meeting_queue(state, lines).has_value());
}

// Meeting writes that an earlier run queued for the account and could not deliver: once the user signs in, the
// owner claim keeps them and the meeting upload delivers them, the record before its lines; the tray's "Meeting
// capture" shows the meeting window, which the start made hidden.
TEST_F(ProgramTest, MeetingWritesLeftByAnEarlierRunReachTheServiceOnceTheUserSignsIn) {
  install_stand_in_browser(home);
  ASSERT_TRUE(tray.ok());
  const std::string user = service.sign_in("ada@example.com").user_id;
  const std::string meeting = "0190a5b0-0000-7000-8000-00000000beef";
  queue_earlier_meeting(home, user, meeting, 3);
  if (HasFatalFailure()) return;

  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  sign_in_by_code(service, "ada@example.com");
  if (HasFatalFailure()) return;

  const auto delivered = [&] {
    const json::Value report = service.control("GET", "/meetings?user_id=" + user).json();
    for (const auto& stored : report["meetings"]) {
      if (stored["id"] == meeting && stored["transcript"].size() == 3) return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually(delivered)) << json::to_text(service.requests("?path_prefix=/v1/meetings"));
  std::vector<std::string> sent;
  for (const auto& request : service.requests("?path_prefix=/v1/meetings/" + meeting)) {
    sent.push_back(request["method"].get<std::string>() + " " + request["path"].get<std::string>());
  }
  EXPECT_THAT(sent, ::testing::ElementsAre("PUT /v1/meetings/" + meeting, "POST /v1/meetings/" + meeting + "/lines"));

  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  EXPECT_FALSE(window_shown("QUV meeting capture")) << "the meeting window is made hidden";
  ASSERT_TRUE(tray.click(*item, "Meeting capture"));
  EXPECT_TRUE(eventually([] { return window_shown("QUV meeting capture"); }));

  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_EQ(program.wait_exit(), 0) << program.output() << program.errors();
  auto store = open_meeting_store(home.data_dir());
  ASSERT_TRUE(store.has_value());
  auto db = (*store)->lock();
  EXPECT_EQ(meeting_ops_count(*db, user).value_or(99), 0u) << "delivered writes leave the store";
}

// The stored rows of a store file read beside the running program (write-ahead logging lets both read).
size_t rows_in(const std::filesystem::path& file, const char* table) {
  auto db = sqlite::Database::open(file.string(), sqlite::OpenMode::ReadOnly);
  if (!db) return 0;
  auto statement = db->prepare(std::string("SELECT count(*) FROM ") + table);
  if (!statement || !statement->step().value_or(false)) return 0;
  return static_cast<size_t>(statement->column_int64(0).value_or(0));
}

// A service (or a proxy in front of it) that fails: the event upload meets 413 twice and then a 200 it cannot
// read; the meeting upload meets 503 with a Retry-After of 12 seconds and then 413 for its line batch. Nothing
// that the service could have taken is dropped, each failure costs one request and a back-off that keeps growing
// (at most one request per failure: never the hundreds a minute of a loop that gives up on events one by one),
// and once the service is well again everything reaches it, once.
TEST_F(ProgramTest, AFailingServiceHearsFromTheProgramRarelyAndGetsEverythingOnceItRecovers) {
  install_stand_in_browser(home);
  const std::string user = service.sign_in("ada@example.com").user_id;
  const std::string meeting = "0190a5b0-0000-7000-8000-00000000fa17";
  std::vector<std::string> seeded;
  {
    auto outbox = open_outbox(home.data_dir());
    ASSERT_TRUE(outbox.has_value());
    auto db = outbox->lock();
    ASSERT_TRUE(outbox_claim(*db, user));
    std::vector<NewEvent> events;
    for (int i = 0; i < 1'200; ++i) {
      events.push_back(NewEvent{now_ms() - 3'600'000 + i * 1'000, 1'000,
                                DesktopWindowData{"app" + std::to_string(i % 9), {"draft"}, std::nullopt, 1}});
    }
    auto ids = outbox_insert(*db, user, events);
    ASSERT_TRUE(ids.has_value());
    seeded = *ids;
  }
  queue_earlier_meeting(home, user, meeting, 300);
  if (HasFatalFailure()) return;
  service.script(R"([{"match":{"method":"POST","path":"/v1/events"},"status":413,"times":2},
                     {"match":{"method":"POST","path":"/v1/events"},"status":200,"body":"{\"results\":","times":1},
                     {"match":{"method":"PUT","path":"/v1/meetings/:id"},"status":503,"times":1,
                      "headers":{"retry-after":"12"}},
                     {"match":{"method":"POST","path":"/v1/meetings/:id/lines"},"status":413,"times":1}])");

  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  sign_in_by_code(service, "ada@example.com");
  if (HasFatalFailure()) return;

  // While the service refuses, the stores keep everything: checked once each refusal has been answered, before the
  // back-off lets the next request go.
  const auto answered = [&](const std::string& query, size_t count) {
    return eventually([&] { return service.requests(query).size() >= count; });
  };
  ASSERT_TRUE(answered("?method=POST&path=/v1/events", 2));
  EXPECT_EQ(rows_in(home.data_dir() / "outbox.sqlite3", "outbox_events WHERE uploaded_at_ms IS NULL"), 1'200u);
  ASSERT_TRUE(answered("?path_prefix=/v1/meetings/" + std::string(meeting) + "/lines", 1));
  EXPECT_EQ(rows_in(home.data_dir() / "meetings.sqlite3", "ops"), 300u);

  const auto delivered = [&] {
    const json::Value events = service.events("ada@example.com");
    std::set<std::string> stored;
    for (const auto& event : events["events"]) stored.insert(event["id"].get<std::string>());
    const bool all_events = std::all_of(seeded.begin(), seeded.end(), [&](const auto& id) { return stored.contains(id); });
    const json::Value meetings = service.control("GET", "/meetings?user_id=" + user).json();
    return all_events && meetings["meetings"].size() == 1 && meetings["meetings"][0]["transcript"].size() == 300;
  };
  ASSERT_TRUE(eventually(delivered)) << json::to_text(service.requests("?method=POST"));

  // Each failure was one request, and the waits between them grew: at least 2.5, 5 and 10 seconds (the 200 that
  // could not be read counts as a failure, so the back-off went on growing); the meeting upload waited the 12
  // seconds the service asked for.
  const auto times = [&](const std::string& query) {
    std::vector<std::pair<int64_t, json::Value>> out;
    for (const auto& request : service.requests(query)) out.emplace_back(request["at_ms"].get<int64_t>(), request["status"]);
    return out;
  };
  const auto posts = times("?method=POST&path=/v1/events");
  ASSERT_GE(posts.size(), 4u);
  EXPECT_EQ(posts[0].second, 413);
  EXPECT_EQ(posts[1].second, 413);
  EXPECT_EQ(posts[2].second, 200);
  EXPECT_GE(posts[1].first - posts[0].first, 2'500);
  EXPECT_GE(posts[2].first - posts[1].first, 5'000);
  EXPECT_GE(posts[3].first - posts[2].first, 10'000);
  const auto writes = times("?path_prefix=/v1/meetings/" + std::string(meeting));
  ASSERT_GE(writes.size(), 4u);
  EXPECT_EQ(writes[0].second, 503);
  EXPECT_EQ(writes[2].second, 413);
  EXPECT_GE(writes[1].first - writes[0].first, 12'000);
  EXPECT_GE(writes[3].first - writes[2].first, 5'000);

  // Once, and nothing left behind.
  const json::Value report = service.events("ada@example.com");
  EXPECT_EQ(report["duplicate"], 0);
  EXPECT_EQ(report["rejected"], 0);
  EXPECT_TRUE(eventually([&] {
    return rows_in(home.data_dir() / "outbox.sqlite3", "outbox_events WHERE uploaded_at_ms IS NULL") == 0 &&
           rows_in(home.data_dir() / "meetings.sqlite3", "ops") == 0;
  }));
  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_EQ(program.wait_exit(), 0) << program.output() << program.errors();
}

TEST_F(ProgramTest, AnOutboxOfANewerVersionEndsTheStartAndIsLeftAlone) {
  std::filesystem::create_directories(home.data_dir());
  const auto outbox = home.data_dir() / "outbox.sqlite3";
  {
    auto db = sqlite::Database::open(outbox.string());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute_batch("CREATE TABLE later (x INTEGER)"));
    ASSERT_TRUE(db->set_user_version(kOutboxSchemaVersion + 1));
  }
  const std::string before = read_file(outbox);
  Program program(home, service.base_url());
  EXPECT_EQ(program.wait_exit(), 101);
  EXPECT_THAT(program.errors(), HasSubstr("Failed to setup app: outbox schema " + std::to_string(kOutboxSchemaVersion + 1) +
                                          " is newer than this build's " + std::to_string(kOutboxSchemaVersion)));
  EXPECT_EQ(read_file(outbox), before);
  EXPECT_FALSE(std::filesystem::exists(home.data_dir() / "outbox.sqlite3-wal"));
  EXPECT_FALSE(std::filesystem::exists(home.data_dir() / "meetings.sqlite3"));
  EXPECT_THAT(program.output(), ::testing::Not(HasSubstr("QUV desktop started")));
  EXPECT_FALSE(tray.wait_for_item(program.pid(), milliseconds(0)));
}

TEST_F(ProgramTest, AnUnwritableDataDirectoryEndsTheStart) {
  // A file where the data directory belongs: not even root can make the directory there.
  std::filesystem::create_directories(home.data_home());
  { std::ofstream(home.data_dir()) << "not a directory"; }
  Program program(home, service.base_url());
  EXPECT_EQ(program.wait_exit(), 101);
  EXPECT_THAT(program.errors(), HasSubstr("Failed to setup app: "));
  EXPECT_EQ(read_file(home.data_dir()), "not a directory");
}

}  // namespace
}  // namespace quv::app::program
