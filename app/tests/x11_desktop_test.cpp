// The X11 desktop against a private Xvfb server, with windows and window-manager hints that the test sets itself.
#include "app/platform/linux/x11_desktop.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "app/platform/fake/fake_process.hpp"
#include "app/tests/private_display.hpp"

namespace quv::app::linux_platform {
namespace {

using testing::PrivateDisplay;

// The test's own client: makes windows and writes the hints a window manager and applications would.
class Client {
 public:
  explicit Client(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  }
  ~Client() { xcb_disconnect(connection_); }

  xcb_window_t window(int16_t x, int16_t y, uint16_t width, uint16_t height, bool mapped = true) {
    xcb_window_t id = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, screen_->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
    if (mapped) xcb_map_window(connection_, id);
    return id;
  }
  xcb_window_t child(xcb_window_t parent) {
    xcb_window_t id = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, parent, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    return id;
  }
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
  }
  void words(xcb_window_t window, const char* name, xcb_atom_t type, std::vector<uint32_t> values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
  }
  void text(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, std::string_view value) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, name, type, 8,
                        static_cast<uint32_t>(value.size()), value.data());
  }
  void map(xcb_window_t window) { xcb_map_window(connection_, window); }
  void unmap(xcb_window_t window) { xcb_unmap_window(connection_, window); }
  void destroy(xcb_window_t window) { xcb_destroy_window(connection_, window); }
  void move_and_raise(xcb_window_t window, uint32_t x, uint32_t y) {
    const uint32_t values[] = {x, y, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection_, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE, values);
  }
  void reparent(xcb_window_t window, xcb_window_t parent) { xcb_reparent_window(connection_, window, parent, 0, 0); }
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  void move_pointer() {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, 10, 10, 0);
    sync();
  }
  xcb_window_t root() const { return screen_->root; }

 private:
  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
};

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    client = std::make_unique<Client>(display.name());
    desktop = std::shared_ptr<X11Desktop>(X11Desktop::connect(display.name()));
    ASSERT_NE(desktop, nullptr);
  }

  PrivateDisplay display;
  std::unique_ptr<Client> client;
  std::shared_ptr<X11Desktop> desktop;
};

TEST_F(X11DesktopTest, SamplesTheActiveWindowFromTheWindowManagerHints) {
  xcb_window_t editor = client->window(100, 100, 400, 300);
  client->words(editor, "_NET_WM_PID", XCB_ATOM_CARDINAL, {4242});
  client->text(editor, client->atom("_NET_WM_NAME"), client->atom("UTF8_STRING"), "Notes \xE2\x80\x94 caf\xC3\xA9");
  client->text(editor, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string_view("notes\0Notes\0", 12));
  client->words(client->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {editor});
  client->sync();

  auto processes = std::make_shared<fake::FakeProcessInfo>();
  processes->paths[4242] = "/usr/bin/notes";
  DesktopWindowSource source(desktop, processes);
  auto sample = source.foreground_sample();
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(*sample, (WindowSample{"notes", "Notes \xE2\x80\x94 caf\xC3\xA9", 1}));
  EXPECT_EQ(desktop->window_class(editor), "Notes");
  EXPECT_TRUE(is_app_window(*desktop, editor));

  // A Latin-1 WM_NAME is read when there is no _NET_WM_NAME.
  xcb_window_t legacy = client->window(0, 0, 50, 50);
  client->text(legacy, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "caf\xE9");
  client->sync();
  EXPECT_EQ(window_title(*desktop, legacy), "caf\xC3\xA9");

  client->words(client->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0});
  client->sync();
  EXPECT_EQ(*source.foreground_sample(), std::nullopt);
}

TEST_F(X11DesktopTest, TellsApplicationWindowsFromTheRest) {
  auto titled = [&](xcb_window_t window) {
    client->text(window, client->atom("_NET_WM_NAME"), client->atom("UTF8_STRING"), "Title");
    return window;
  };
  xcb_window_t plain = titled(client->window(0, 0, 100, 100));
  xcb_window_t unmapped = titled(client->window(0, 0, 100, 100, false));
  xcb_window_t untitled = client->window(0, 0, 100, 100);
  xcb_window_t owned = titled(client->window(0, 0, 100, 100));
  client->words(owned, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, {plain});
  xcb_window_t hidden = titled(client->window(0, 0, 100, 100));
  client->words(hidden, "_NET_WM_STATE", XCB_ATOM_ATOM, {client->atom("_NET_WM_STATE_HIDDEN")});
  xcb_window_t toolbar = titled(client->window(0, 0, 100, 100));
  client->words(toolbar, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {client->atom("_NET_WM_WINDOW_TYPE_TOOLBAR")});
  xcb_window_t skip = titled(client->window(0, 0, 100, 100));
  client->words(skip, "_NET_WM_STATE", XCB_ATOM_ATOM, {client->atom("_NET_WM_STATE_SKIP_TASKBAR")});
  xcb_window_t elsewhere = titled(client->window(0, 0, 100, 100));
  client->words(elsewhere, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {1});
  xcb_window_t sticky = titled(client->window(0, 0, 100, 100));
  client->words(sticky, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {0xFFFFFFFF});
  client->words(client->root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
  client->sync();

  struct Case {
    const char* what;
    xcb_window_t window;
    bool expected;
  };
  const Case cases[] = {
      {"plain", plain, true},          {"unmapped", unmapped, false},     {"untitled", untitled, false},
      {"owned", owned, false},         {"minimised", hidden, false},      {"toolbar", toolbar, false},
      {"skips the taskbar", skip, false}, {"other desktop", elsewhere, false}, {"all desktops", sticky, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_window(*desktop, c.window), c.expected) << c.what;
  EXPECT_EQ(desktop->root_owner(owned), plain);
  EXPECT_EQ(desktop->is_cloaked(plain), std::nullopt);  // no desktop hint: not cloaked
}

TEST_F(X11DesktopTest, WalksTheStackingOrderFromTheTopAndFindsTheMonitor) {
  xcb_window_t bottom = client->window(0, 0, 10, 10);
  xcb_window_t top = client->window(0, 0, 10, 10);
  xcb_window_t with_children = client->window(0, 0, 10, 10);
  xcb_window_t first_child = client->child(with_children);
  xcb_window_t second_child = client->child(with_children);
  client->words(client->root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {bottom, top});
  client->words(client->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL, {0, 32, 1280, 768});
  client->sync();

  std::vector<WindowId> order;
  desktop->for_each_top_level_window([&](WindowId window) {
    order.push_back(window);
    return true;
  });
  EXPECT_EQ(order, (std::vector<WindowId>{top, bottom}));
  std::vector<WindowId> children;
  desktop->for_each_child_window(with_children, [&](WindowId window) {
    children.push_back(window);
    return true;
  });
  EXPECT_EQ(children, (std::vector<WindowId>{first_child, second_child}));

  MonitorList monitors = monitor_list(*desktop);
  ASSERT_EQ(monitors.monitors.size(), 1u);
  EXPECT_EQ(monitors.numbers, std::vector<uint8_t>{1});
  auto info = desktop->monitor_info(monitors.monitors[0]);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->bounds, (Rect{0, 0, 1280, 800}));
  EXPECT_EQ(info->work_area, (Rect{0, 32, 1280, 768}));
  EXPECT_EQ(desktop->monitor_of_window(top), monitors.monitors[0]);
  xcb_window_t off_screen = client->window(5000, 5000, 10, 10);
  client->sync();
  EXPECT_EQ(desktop->monitor_of_window(off_screen), 0u);
  EXPECT_EQ(desktop->window_process_id(0xDEAD), 0u);  // a window that does not exist answers nothing
}

TEST_F(X11DesktopTest, AsksTheWholeStackInOneGoAsWindowByWindowWould) {
  xcb_window_t shown = client->window(0, 0, 10, 10);
  client->words(shown, "_NET_WM_PID", XCB_ATOM_CARDINAL, {4242});
  xcb_window_t no_process = client->window(0, 0, 10, 10);
  xcb_window_t unmapped = client->window(0, 0, 10, 10, false);
  client->words(unmapped, "_NET_WM_PID", XCB_ATOM_CARDINAL, {7});
  xcb_window_t hidden = client->window(0, 0, 10, 10);
  client->words(hidden, "_NET_WM_STATE", XCB_ATOM_ATOM, {client->atom("_NET_WM_STATE_HIDDEN")});
  xcb_window_t iconic = client->window(0, 0, 10, 10);
  client->words(iconic, "WM_STATE", client->atom("WM_STATE"), {3, 0});
  xcb_window_t top = client->window(0, 0, 10, 10);
  client->words(top, "_NET_WM_PID", XCB_ATOM_CARDINAL, {99});
  client->words(client->root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW,
                {shown, no_process, unmapped, hidden, iconic, 0xDEAD, top});
  client->sync();

  const std::vector<ShownWindow> expected{{top, 99}, {no_process, 0}, {shown, 4242}};
  EXPECT_EQ(desktop->shown_top_level_windows(512), expected);
  // The desktop's own answer, window by window, is the same.
  EXPECT_EQ(desktop->Desktop::shown_top_level_windows(512), expected);
  // Only the first windows from the top are looked at: below the top one, a gone, two minimised and an unmapped.
  EXPECT_EQ(desktop->shown_top_level_windows(5), (std::vector<ShownWindow>{{top, 99}}));
  EXPECT_EQ(desktop->shown_top_level_windows(6), (std::vector<ShownWindow>{{top, 99}, {no_process, 0}}));
  EXPECT_TRUE(desktop->shown_top_level_windows(0).empty());
}

// The watch hears top-level windows shown and hidden, made gone, or taken into a frame (as a window manager does),
// and nothing else: windows made hidden, moved, raised, or given properties. It asks the server nothing, so it only
// reads what the server has sent by then; a step that changes the list is waited for a moment.
TEST_F(X11DesktopTest, TheWatchHearsTopLevelWindowsShownAndHidden) {
  auto watch = desktop->watch_top_level_windows();
  ASSERT_NE(watch, nullptr);
  const auto heard = [&](bool expected) {
    client->sync();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(expected ? 2000 : 200);
    bool changed = false;
    while (!changed && std::chrono::steady_clock::now() < until) {
      changed = watch->changed();
      if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return changed;
  };
  xcb_window_t shown = 0, hidden = 0, frame = 0;
  const struct {
    const char* what;
    std::function<void()> act;
    bool changed;
  } steps[] = {
      {"nothing yet", [] {}, false},
      {"a window made and shown", [&] { shown = client->window(0, 0, 10, 10); }, true},
      {"nothing since", [] {}, false},
      {"a window made hidden", [&] { hidden = client->window(0, 0, 10, 10, false); }, false},
      {"a window moved and raised", [&] { client->move_and_raise(shown, 20, 20); }, false},
      {"properties set on a window and the root",
       [&] {
         client->words(shown, "_NET_WM_PID", XCB_ATOM_CARDINAL, {4242});
         client->words(client->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {shown});
       },
       false},
      {"the hidden window shown", [&] { client->map(hidden); }, true},
      {"a window hidden", [&] { client->unmap(shown); }, true},
      {"a hidden window gone", [&] { client->destroy(shown); }, false},
      {"a frame made, hidden", [&] { frame = client->window(0, 0, 50, 50, false); }, false},
      {"a shown window taken into the frame", [&] { client->reparent(hidden, frame); }, true},
      {"the frame shown", [&] { client->map(frame); }, true},
      {"a shown window gone", [&] { client->destroy(frame); }, true},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(heard(step.changed), step.changed) << step.what;
  }
}

TEST_F(X11DesktopTest, IdleTimeStartsAgainWithInput) {
  auto idle = X11IdleReader::connect(display.name());
  ASSERT_NE(idle, nullptr);
  auto before = idle->idle_ms();
  ASSERT_TRUE(before.has_value());
  client->move_pointer();
  auto after = idle->idle_ms();
  ASSERT_TRUE(after.has_value());
  EXPECT_LE(*after, *before);
}

TEST(X11Desktop, NoDisplayNoDesktop) {
  EXPECT_EQ(X11Desktop::connect(":4095"), nullptr);
  EXPECT_EQ(X11IdleReader::connect(":4095"), nullptr);
}

}  // namespace
}  // namespace quv::app::linux_platform
