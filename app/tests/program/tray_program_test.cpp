// The real program's tray icon as a desktop's tray host sees and clicks it: the icon opens the tray popup at the
// point clicked, one click toggles it once, and the tooltip and the menu follow a pause chosen in the menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tests/program/program_fixture.hpp"
#include "quv-core/time/time.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

// The tray popup: of the program's windows titled "QUV", the one of the popup's size.
constexpr int kPopupWidth = 388;
constexpr int kPopupHeight = 480;

std::optional<ShownWindow> shown_popup() {
  for (const ShownWindow& window : shown_windows()) {
    if (window.title == "QUV" && window.width == kPopupWidth && window.height == kPopupHeight) return window;
  }
  return std::nullopt;
}

// Another program's window that takes the keyboard, as the desktop's panel takes it when the user presses on it.
class OtherWindow {
 public:
  OtherWindow() : x_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(x_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    window_ = xcb_generate_id(x_);
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(x_, window_);
    sync();
  }
  ~OtherWindow() { xcb_disconnect(x_); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;

  bool ok() const { return window_ != XCB_NONE; }
  void take_focus() {
    xcb_set_input_focus(x_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    sync();
  }

 private:
  void sync() { free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }
  xcb_connection_t* x_;
  xcb_window_t window_ = XCB_NONE;
};

class TrayProgramTest : public ::testing::Test {
 protected:
  quv::testing::StandIn service;
  TrayWatcher tray;
  Home home;
};

// Signed in, a click on the icon opens the popup at the point clicked, once per click; the tooltip and the menu
// follow a pause chosen in the menu.
TEST_F(TrayProgramTest, TheIconOpensThePopupAtThePointClickedAndTheTooltipAndMenuFollowAPause) {
  ASSERT_TRUE(tray.ok());
  install_stand_in_browser(home);  // should a key reach "Continue with Google", no real browser opens
  Program program(home, service.base_url(), {"--autostart"});
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  EXPECT_TRUE(eventually([] { return !window_shown("QUV"); })) << "a quiet start";

  // Signed out, the icon brings the main window, where the user signs in.
  ASSERT_TRUE(tray.click_icon(*item, "Activate", 1500, 1000));
  ASSERT_TRUE(eventually([] { return window_shown("QUV"); })) << program.output();
  EXPECT_FALSE(shown_popup());
  sign_in_by_code(service, "ada@example.com");
  if (HasFatalFailure()) return;
  // Signed in on the desktop side too once its live connection to the service is open.
  ASSERT_TRUE(eventually([&] { return service.control("GET", "/live/connections").json()["connections"].size() == 1; }))
      << program.output();

  // The popup opens over the point clicked: centred on it, its bottom edge there. A click on it closes it.
  ASSERT_TRUE(tray.click_icon(*item, "Activate", 1500, 1000));
  std::optional<ShownWindow> popup;
  ASSERT_TRUE(eventually([&] { return (popup = shown_popup()).has_value(); })) << program.output();
  EXPECT_EQ(popup->x, 1500 - kPopupWidth / 2);
  EXPECT_EQ(popup->y, 1000 - kPopupHeight);
  ASSERT_TRUE(tray.click_icon(*item, "Activate", 1500, 1000));
  ASSERT_TRUE(eventually([] { return !shown_popup(); })) << "a click on the open popup closes it";
  // Near the top of the screen it opens below the point.
  ASSERT_TRUE(tray.click_icon(*item, "Activate", 700, 20));
  ASSERT_TRUE(eventually([&] {
    popup = shown_popup();
    return popup && popup->y == 20;
  })) << "below a point near the top";
  EXPECT_EQ(popup->x, 700 - kPopupWidth / 2);

  // A click's press takes the keyboard from the open popup, which hides at once; the click, which the desktop
  // reports a moment later, leaves it closed rather than opening it again.
  OtherWindow other;
  ASSERT_TRUE(other.ok());
  other.take_focus();
  ASSERT_TRUE(tray.click_icon(*item, "Activate", 700, 20));
  ASSERT_TRUE(eventually([] { return !shown_popup(); }));
  // Had that click opened it again, this one would close it: it opens.
  ASSERT_TRUE(tray.click_icon(*item, "Activate", 1500, 1000));
  EXPECT_TRUE(eventually([] { return shown_popup().has_value(); }));

  // A pause chosen in the menu: the tooltip says so, and only "Resume tracking" makes sense.
  tray.follow_tooltip(*item);
  const auto enabled = [&](const std::string& label) {
    const auto* entry = TrayWatcher::entry(tray.menu(*item), label);
    return entry != nullptr && entry->enabled;
  };
  EXPECT_TRUE(eventually([&] { return tray.property(*item, "ToolTip") == "QUV"; }));
  ASSERT_TRUE(tray.click(*item, "1 hour"));
  EXPECT_TRUE(eventually([&] { return tray.property(*item, "ToolTip") == "QUV (paused)"; })) << program.output();
  EXPECT_GE(tray.tooltip_signals(), 1) << "the host is told to read the tooltip again";
  EXPECT_TRUE(eventually([&] { return enabled("Resume tracking") && !enabled("Pause tracking"); }));
  EXPECT_EQ(tray.property(*item, "Title"), "QUV");

  // Quit ends the program while it is paused too.
  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_EQ(program.wait_exit(), 0) << program.output() << program.errors();
}

// Another program destroys the shown top-level window of this title on the display, as a desktop's tools may;
// false when none is shown.
bool destroy_shown_window(const std::string& title) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  bool destroyed = false;
  if (!xcb_connection_has_error(x)) {
    for_each_shown_window(x, [&](xcb_window_t id, const std::string& shown) {
      if (destroyed || shown != title) return;
      xcb_destroy_window(x, id);
      destroyed = true;
    });
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));  // the display has done it
  }
  xcb_disconnect(x);
  return destroyed;
}

// Another program destroys the main window on the display: "Open QUV" in the tray's menu makes a new one, whose page
// loads and signs the user in, and the program runs on until it is quit.
TEST_F(TrayProgramTest, OpenQuvMakesANewMainWindowWhenAnotherProgramDestroyedIt) {
  ASSERT_TRUE(tray.ok());
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  Keyboard keyboard;
  ready_to_type(keyboard);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(destroy_shown_window("QUV"));
  ASSERT_TRUE(program.wait_for_output("window main was destroyed from outside the program")) << program.output();
  ASSERT_TRUE(eventually([] { return !window_shown("QUV"); }));
  ASSERT_TRUE(program.running()) << program.errors();

  ASSERT_TRUE(tray.click(*item, "Open QUV"));
  ASSERT_TRUE(eventually([] { return window_shown("QUV"); })) << program.output();
  sign_in_by_code(service, "ada@example.com");
  if (HasFatalFailure()) return;
  EXPECT_THAT(program.output(), ::testing::Not(::testing::HasSubstr("the main window is missing")));

  ASSERT_TRUE(tray.click(*item, "Quit QUV"));
  EXPECT_EQ(program.wait_exit(), 0) << program.output() << program.errors();
}

// One request of the account's to the service's API, as another device of the account makes it (curl, as the
// tests' browser does); the answer's status.
int api_request(const quv::testing::StandIn& service, const std::string& token, const std::string& method,
                const std::string& path, const std::string& body, const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch / "api-answer";
  const pid_t pid = spawn_process({"curl", "-s", "-o", out.string(), "-w", "%{http_code}", "-X", method,
                                   "-H", "authorization: Bearer " + token, "-H", "content-type: application/json",
                                   "-H", "x-client-time: " + std::to_string(now_ms()), "-H", "x-quv-app-version: 1.1.1",
                                   "--data-binary", body, service.base_url() + path},
                                  {"PATH=/usr/bin:/bin"}, scratch / "api-status", scratch / "api-errors");
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return 0;
  return std::atoi(read_file(scratch / "api-status").c_str());
}

// While a block of the signed-in account runs toward a target, the tray's tooltip counts down to it, as the page
// hands the countdown to the desktop side.
TEST_F(TrayProgramTest, TheTooltipCountsDownWhileABlockRunsTowardItsTarget) {
  ASSERT_TRUE(tray.ok());
  install_stand_in_browser(home);
  // Another device of the account started a block a minute ago, to end in half an hour.
  const std::string email = "countdown@example.com";
  ASSERT_EQ(service.control("POST", "/accounts", R"({"email":")" + email + R"("})").status, 200);
  const quv::testing::StandInSession session = service.sign_in(email);
  const int64_t minute = now_ms() / 60'000 * 60'000;
  const std::string id = "0190f5d2-8b7a-7c3e-9f00-1234567890ab";
  ASSERT_EQ(api_request(service, session.access_token, "POST", "/v1/blocks",
                        R"({"id":")" + id + R"(","edited_at":")" + format_rfc3339_ms(now_ms()) +
                            R"(","start_at":")" + format_rfc3339_ms(minute - 60'000) + R"(","end_at":")" +
                            format_rfc3339_ms(minute + 600'000) + R"(","type":"focus","title":"Writing"})",
                        home.base()),
            201)
      << read_file(home.base() / "api-answer");
  ASSERT_EQ(api_request(service, session.access_token, "PATCH", "/v1/blocks/" + id,
                        R"({"base_version":1,"edited_at":")" + format_rfc3339_ms(now_ms()) +
                            R"(","changes":{"target_end_at":")" + format_rfc3339_ms(minute + 1'800'000) + R"("}})",
                        home.base()),
            200)
      << read_file(home.base() / "api-answer");

  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  auto item = tray.wait_for_item(program.pid());
  ASSERT_TRUE(item);
  sign_in_by_code(service, email);
  if (HasFatalFailure()) return;
  // "QUV · 28:59 left" and on, a second at a time.
  std::string tooltip;
  EXPECT_TRUE(eventually([&] {
    tooltip = tray.property(*item, "ToolTip");
    return tooltip.starts_with("QUV \u00b7 ") && tooltip.ends_with(" left");
  })) << tooltip << program.output();
  std::string later;
  EXPECT_TRUE(eventually([&] { return (later = tray.property(*item, "ToolTip")) != tooltip; })) << "it counts";
  EXPECT_TRUE(later.starts_with("QUV \u00b7 ") && later.ends_with(" left")) << later;
}

}  // namespace
}  // namespace quv::app::program
