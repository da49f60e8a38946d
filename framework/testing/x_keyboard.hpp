// A user at the X display's keyboard, through the XTEST extension: the key code of a key symbol in the server's
// own keyboard map, and keys pressed one after another and released in reverse, as a person holds a chord.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace quv::fw::testing {

class XKeyboard {
 public:
  static constexpr xcb_keysym_t kShift = 0xffe1;
  static constexpr xcb_keysym_t kControl = 0xffe3;
  static constexpr xcb_keysym_t kAlt = 0xffe9;
  static constexpr xcb_keysym_t kSuper = 0xffeb;
  static constexpr xcb_keysym_t kCapsLock = 0xffe5;
  static constexpr xcb_keysym_t kNumLock = 0xff7f;

  XKeyboard() : x_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(x_)) return;
    const xcb_setup_t* setup = xcb_get_setup(x_);
    screen_ = xcb_setup_roots_iterator(setup).data;
    first_ = setup->min_keycode;
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto* map = xcb_get_keyboard_mapping_reply(x_, xcb_get_keyboard_mapping(x_, first_, count), nullptr);
    if (map == nullptr) return;
    per_code_ = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
    free(map);
  }
  ~XKeyboard() { xcb_disconnect(x_); }
  XKeyboard(const XKeyboard&) = delete;
  XKeyboard& operator=(const XKeyboard&) = delete;

  bool ok() const { return screen_ != nullptr && per_code_ > 0; }
  xcb_connection_t* connection() const { return x_; }
  xcb_window_t root() const { return screen_ != nullptr ? screen_->root : XCB_NONE; }

  // The key code that gives the key symbol, and whether it needs Shift.
  std::optional<std::pair<xcb_keycode_t, bool>> code_of(xcb_keysym_t keysym) const {
    for (size_t i = 0; i < keysyms_.size(); ++i) {
      const size_t column = i % per_code_;
      if (keysyms_[i] == keysym && column < 2) {
        return std::pair{static_cast<xcb_keycode_t>(first_ + i / per_code_), column == 1};
      }
    }
    return std::nullopt;
  }

  // Presses the keys in order and releases them in reverse (Ctrl, Shift, K); false when a key is on no key code.
  bool chord(std::initializer_list<xcb_keysym_t> keysyms) {
    std::vector<xcb_keycode_t> codes;
    for (xcb_keysym_t keysym : keysyms) {
      auto code = code_of(keysym);
      if (!code) return false;
      codes.push_back(code->first);
    }
    for (xcb_keycode_t code : codes) press(code, true);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) press(*code, false);
    sync();
    return true;
  }

  void press(xcb_keycode_t code, bool down) {
    xcb_test_fake_input(x_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  // Once this answers, the server has carried out every request sent before it.
  void sync() { free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

 private:
  xcb_connection_t* x_;
  xcb_screen_t* screen_ = nullptr;
  xcb_keycode_t first_ = 0;
  size_t per_code_ = 0;
  std::vector<xcb_keysym_t> keysyms_;
};

}  // namespace quv::fw::testing
