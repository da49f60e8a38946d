// The real program signed in to the stand-in's demo account, in WebKitGTK: Today with the demo day, then Areas,
// People, Meetings, Journal and Settings, reached as a user reaches them (the window's keys, a click in the side
// navigation). Each screen must get its answers from the service (no failed request), change what the window shows
// and come to rest; its picture is written to build/screens/program-<screen>.png for a person to look at.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/tests/program/program_fixture.hpp"
#include "quv-core/json/json.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

namespace quv::app::program {
namespace {

// Where the screen starts beside the side navigation on the desk.
constexpr int kMainLeft = 260;

// The main window as the X display holds it: its pictures, and clicks of a user's pointer in it (XTEST).
class MainWindow {
 public:
  MainWindow() : x_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(x_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
  }
  ~MainWindow() { xcb_disconnect(x_); }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Finds the shown main window ("QUV", the desk's width); false when there is none.
  bool find() {
    window_ = XCB_NONE;
    for_each_shown_window(x_, [&](xcb_window_t id, const std::string& title) {
      if (title != "QUV" || window_ != XCB_NONE) return;
      if (auto* geometry = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, id), nullptr)) {
        if (geometry->width >= 800) {
          window_ = id;
          x_at_ = geometry->x;
          y_at_ = geometry->y;
        }
        free(geometry);
      }
    });
    return window_ != XCB_NONE;
  }

  using Picture = WindowPicture;
  std::optional<Picture> picture() { return window_picture(x_, window_); }

  // Whether the screen beside the side navigation (from `left`) shows anything: a screen still loading, or moving
  // in, is one flat colour there; words and figures bring many.
  static bool main_drawn(const Picture& shot, int left) {
    std::set<uint32_t> colours;
    for (int y = 0; y < shot.height; y += 2) {
      for (int x = left; x < shot.width; x += 2) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, shot.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)) * 4, 3);
        colours.insert(pixel);
        if (colours.size() >= 16) return true;
      }
    }
    return false;
  }

  // The smallest box holding every pixel that differs between two pictures.
  struct Box {
    int left, top, right, bottom;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
  };
  static std::optional<Box> changed_box(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
      return Box{0, 0, std::max(a.width, b.width) - 1, std::max(a.height, b.height) - 1};
    }
    Box box{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4;
        if (std::memcmp(a.pixels.data() + at, b.pixels.data() + at, 3) == 0) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
      }
    }
    if (box.right < 0) return std::nullopt;
    return box;
  }

  // Whether a screen is at rest between two pictures: nothing changed, or only what a running clock's digits cover
  // (a block running now counts its seconds on Today, so Today is never wholly still).
  static bool at_rest(const Picture& a, const Picture& b) {
    const std::optional<Box> box = changed_box(a, b);
    return !box || (box->width() <= 160 && box->height() <= 48);
  }

  // Waits until the window shows something other than `before`, with the screen beside the side navigation drawn,
  // and has kept the same picture for a second, but for a running clock.
  std::optional<Picture> changed_and_still(const std::string& before, milliseconds limit = kHangLimit) {
    std::optional<Picture> last;
    auto still_since = Clock::now();
    const bool done = eventually(
        [&] {
          std::optional<Picture> now = picture();
          if (!now || now->pixels == before || !main_drawn(*now, kMainLeft)) return false;
          if (!last || !at_rest(*last, *now)) {
            last = std::move(now);
            still_since = Clock::now();
            return false;
          }
          return Clock::now() - still_since >= milliseconds(1'000);
        },
        limit);
    if (!done) unsettled_ = std::move(last);
    return done ? last : std::nullopt;
  }

  // What a failed wait saw last, and where the window still changed, so a failure says what kept moving.
  std::string why_unsettled(const std::filesystem::path& picture_file);

  // A click of the left button at a point of the window.
  void click(int x, int y) {
    xcb_test_fake_input(x_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x_at_ + x),
                        static_cast<int16_t>(y_at_ + y), 0);
    xcb_test_fake_input(x_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
  }

 private:
  xcb_connection_t* x_;
  xcb_window_t root_ = XCB_NONE;
  xcb_window_t window_ = XCB_NONE;
  std::optional<Picture> unsettled_;
  int x_at_ = 0;
  int y_at_ = 0;
};

std::string MainWindow::why_unsettled(const std::filesystem::path& picture_file) {
  if (!unsettled_) {
    if (std::optional<Picture> now = picture()) write_png(*now, picture_file);
    return "the screen beside the side navigation never showed anything drawn; last seen in " + picture_file.string();
  }
  write_png(*unsettled_, picture_file);
  std::optional<Picture> now = picture();
  if (!now) return "the window could not be read; last seen in " + picture_file.string();
  const std::optional<Box> box = changed_box(*unsettled_, *now);
  if (!box) return "the window kept changing, last seen in " + picture_file.string();
  return "the window kept changing within x " + std::to_string(box->left) + ".." + std::to_string(box->right) +
         ", y " + std::to_string(box->top) + ".." + std::to_string(box->bottom) + "; last seen in " +
         picture_file.string();
}

// The sequence of the service's latest request.
int64_t last_request(const quv::testing::StandIn& service) {
  return service.control("GET", "/requests?since=0&path=/none").json().value("last_seq", int64_t{0});
}

// The requests received after `since`, as "METHOD PATH STATUS" lines.
std::vector<std::string> requests_since(const quv::testing::StandIn& service, int64_t since) {
  std::vector<std::string> out;
  for (const auto& request : service.requests("?since=" + std::to_string(since))) {
    out.push_back(request["method"].get<std::string>() + " " + request["path"].get<std::string>() + " " +
                  json::to_text(request["status"]));
  }
  return out;
}

TEST(ScreensProgramTest, TheDemoAccountSeesTodayWithItsDayThenEveryMainScreenWithContent) {
  quv::testing::StandIn service;
  Home home;
  install_stand_in_browser(home);  // should a click reach a link to the web, no real browser opens
  Program program(home, service.base_url());
  ASSERT_TRUE(program.wait_for_output("QUV desktop started")) << program.errors();
  const int64_t before_sign_in = last_request(service);
  sign_in_by_code(service, "demo@quv.example");
  if (HasFatalFailure()) return;

  MainWindow window;
  ASSERT_TRUE(eventually([&] { return window.find(); })) << "the main window is on screen";
  Keyboard keyboard;
  ASSERT_TRUE(keyboard.focus("QUV"));
  const std::filesystem::path folder = screens_folder();

  // Today: the page asks for the demo day and gets it.
  const auto asked_ok = [&](int64_t since, const std::string& path) {
    for (const std::string& line : requests_since(service, since)) {
      if (line.starts_with("GET " + path + " 200")) return true;
    }
    return false;
  };
  ASSERT_TRUE(eventually([&] { return asked_ok(before_sign_in, "/v1/timeline"); }))
      << ::testing::PrintToString(requests_since(service, before_sign_in));
  // The day's areas, projects and people name what Today shows; asked only before the sign-in ended, they failed.
  for (const char* path : {"/v1/life-areas", "/v1/projects", "/v1/people"}) {
    EXPECT_TRUE(eventually([&] { return asked_ok(before_sign_in, path); })) << path;
  }
  std::optional<MainWindow::Picture> shown = window.changed_and_still("");
  ASSERT_TRUE(shown) << "Today comes to rest: " << window.why_unsettled(folder / "program-today-unsettled.png");
  EXPECT_TRUE(write_png(*shown, folder / "program-today.png"));

  using fw::testing::XKeyboard;
  // Where a screen of the side navigation sits on the desk (its rows' middles, from the top of the window).
  constexpr int kNavX = 80;
  const struct {
    const char* name;
    xcb_keysym_t key;  // Ctrl and this key, the window's keys for it, or 0
    int nav_y;         // else a click on its row of the side navigation
    const char* asks;                // a request only this screen makes, or nullptr
  } screens[] = {
      {"areas", '2', 0, nullptr},
      {"people", '3', 0, nullptr},
      {"meetings", 0, 283, nullptr},
      {"journal", 0, 347, "/v1/journal"},
      {"settings", ',', 0, nullptr},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    const int64_t since = last_request(service);
    const std::string before = shown->pixels;
    if (screen.key != 0) {
      ASSERT_TRUE(keyboard.chord({XKeyboard::kControl, screen.key}));
    } else {
      window.click(kNavX, screen.nav_y);
    }
    shown = window.changed_and_still(before);
    ASSERT_TRUE(shown) << "the window changed and came to rest: "
                       << window.why_unsettled(folder / ("program-" + std::string(screen.name) + "-unsettled.png"));
    EXPECT_TRUE(write_png(*shown, folder / ("program-" + std::string(screen.name) + ".png")));
    if (screen.asks != nullptr) {
      EXPECT_TRUE(eventually([&] { return asked_ok(since, screen.asks); }))
          << ::testing::PrintToString(requests_since(service, since));
    }
    // Every answer the screen got was a success: nothing it shows is a failure state.
    for (const std::string& line : requests_since(service, since)) {
      const std::string status = line.substr(line.rfind(' ') + 1);
      EXPECT_TRUE(status.size() == 3 && status[0] == '2') << line;
    }
  }
  EXPECT_TRUE(program.running()) << program.errors();
}

}  // namespace
}  // namespace quv::app::program
