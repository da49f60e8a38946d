// System-wide shortcuts on the X display (under Xvfb), pressed through XTEST as a user presses them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "framework/gtk/backend.hpp"
#include "framework/gtk/hotkeys.hpp"
#include "framework/testing/x_keyboard.hpp"

namespace quv::fw {
namespace {

using testing::XKeyboard;

constexpr xcb_keysym_t kGrave = 0x60;
constexpr xcb_keysym_t kF5 = 0xffc2;

// Lets GTK read what the display sent until `condition` holds or two seconds pass.
template <class F>
bool pump_until(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

class XHotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = gtk::GtkBackend::create();
    ASSERT_TRUE(backend) << backend.error().message;
    backend_ = *backend;
    auto hotkeys = gtk::XHotkeys::open();
    ASSERT_TRUE(hotkeys) << hotkeys.error().message;
    hotkeys_ = std::move(*hotkeys);
    ASSERT_TRUE(keyboard_.ok());
  }

  Result<> add(const std::string& accelerator) {
    auto hotkey = parse_hotkey(accelerator);
    if (!hotkey) return quv::unexpected(hotkey.error());
    return hotkeys_->add(*hotkey, [this, accelerator] { ++fired_[accelerator]; });
  }
  // Presses the keys, then Ctrl+Alt+Q (always registered here) as a marker: once the marker has fired, every
  // shortcut the keys fired has fired too. (Not Ctrl+Alt with a function key: the X server keeps those for itself.)
  std::map<std::string, int> press(std::initializer_list<xcb_keysym_t> keys) {
    fired_.clear();
    EXPECT_TRUE(keyboard_.chord(keys));
    EXPECT_TRUE(keyboard_.chord({XKeyboard::kControl, XKeyboard::kAlt, 'q'}));
    EXPECT_TRUE(pump_until([&] { return fired_.count(kMarker) > 0; })) << "the marker never fired";
    auto fired = fired_;
    fired.erase(kMarker);
    return fired;
  }
  void toggle(xcb_keysym_t lock) { ASSERT_TRUE(keyboard_.chord({lock})); }

  static constexpr const char* kMarker = "Ctrl+Alt+Q";
  std::shared_ptr<gtk::GtkBackend> backend_;
  std::unique_ptr<gtk::XHotkeys> hotkeys_;
  XKeyboard keyboard_;
  std::map<std::string, int> fired_;
};

using Fired = std::map<std::string, int>;

TEST_F(XHotkeysTest, EachShortcutFiresOnItsOwnKeysWhateverTheLocks) {
  const struct {
    const char* accelerator;
    std::initializer_list<xcb_keysym_t> keys;
  } cases[] = {
      {"Ctrl+Shift+K", {XKeyboard::kControl, XKeyboard::kShift, 'k'}},
      {"Ctrl+Alt+J", {XKeyboard::kControl, XKeyboard::kAlt, 'j'}},
      {"Alt+Backquote", {XKeyboard::kAlt, kGrave}},
      {"Ctrl+Alt+Backquote", {XKeyboard::kControl, XKeyboard::kAlt, kGrave}},
      {"Super+F5", {XKeyboard::kSuper, kF5}},
      {"Shift+Alt+1", {XKeyboard::kShift, XKeyboard::kAlt, '1'}},
  };
  ASSERT_TRUE(add(kMarker));
  for (const auto& c : cases) ASSERT_TRUE(add(c.accelerator)) << c.accelerator;
  for (const auto& c : cases) EXPECT_EQ(press(c.keys), (Fired{{c.accelerator, 1}})) << c.accelerator;

  // With Caps Lock and Num Lock on, the presses carry their bits too.
  toggle(XKeyboard::kCapsLock);
  EXPECT_EQ(press({XKeyboard::kControl, XKeyboard::kShift, 'k'}), (Fired{{"Ctrl+Shift+K", 1}}));
  toggle(XKeyboard::kNumLock);
  EXPECT_EQ(press({XKeyboard::kControl, XKeyboard::kAlt, 'j'}), (Fired{{"Ctrl+Alt+J", 1}}));
  toggle(XKeyboard::kCapsLock);
  toggle(XKeyboard::kNumLock);

  // Fewer or more modifiers are another shortcut.
  EXPECT_EQ(press({XKeyboard::kControl, 'k'}), Fired{});
  EXPECT_EQ(press({XKeyboard::kControl, XKeyboard::kAlt, XKeyboard::kShift, 'j'}), Fired{});
  EXPECT_EQ(press({kGrave}), Fired{});
}

TEST_F(XHotkeysTest, ARemovedShortcutNoLongerFires) {
  ASSERT_TRUE(add(kMarker));
  ASSERT_TRUE(add("Ctrl+Shift+K"));
  ASSERT_TRUE(hotkeys_->remove(*parse_hotkey("Ctrl+Shift+K")));
  EXPECT_EQ(press({XKeyboard::kControl, XKeyboard::kShift, 'k'}), Fired{});
  EXPECT_FALSE(hotkeys_->remove(*parse_hotkey("Ctrl+Shift+K")));
  // And it can be had again.
  ASSERT_TRUE(add("Ctrl+Shift+K"));
  EXPECT_EQ(press({XKeyboard::kControl, XKeyboard::kShift, 'k'}), (Fired{{"Ctrl+Shift+K", 1}}));
}

TEST_F(XHotkeysTest, AShortcutAnotherProgramHoldsIsRefusedAndLeavesNothingGrabbed) {
  // Another program holds Ctrl+Alt+T (without any lock).
  const auto t = keyboard_.code_of('t');
  ASSERT_TRUE(t);
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  ASSERT_EQ(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                          t->first, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            nullptr);
  auto taken = add("Ctrl+Alt+T");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "the shortcut is taken by another program");
  xcb_disconnect(other);  // its grabs go with it
  keyboard_.sync();
  EXPECT_TRUE(add("Ctrl+Alt+T")) << "a refused shortcut left a grab of its own behind";
}

TEST_F(XHotkeysTest, AKeyTheKeyboardLacksIsSaidSo) {
  auto missing = add("Ctrl+F24");
  if (keyboard_.code_of(0xffd5)) GTEST_SKIP() << "this keyboard map has F24";
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "the key `F24` is on no key of this keyboard");
}

}  // namespace
}  // namespace quv::fw
