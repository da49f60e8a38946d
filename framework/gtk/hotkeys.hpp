// System-wide shortcuts on the X display. Each is grabbed on the root window by the key code its key has in the
// current keyboard map, with its modifiers, once for every state of Caps Lock, Num Lock and Scroll Lock; a press
// is matched by key code and modifiers too. Matching the symbol a press produces instead would miss every Shift
// shortcut of a letter: with Shift held, the "k" key arrives as "K".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/hotkey.hpp"

namespace quv::fw::gtk {

class XHotkeys {
 public:
  // Fails without an X11 display.
  static Result<std::unique_ptr<XHotkeys>> open();
  ~XHotkeys();
  XHotkeys(const XHotkeys&) = delete;
  XHotkeys& operator=(const XHotkeys&) = delete;

  // Grabs the shortcut; "the shortcut is taken by another program" when another client holds the grab.
  Result<> add(const Hotkey& hotkey, std::function<void()> pressed);
  Result<> remove(const Hotkey& hotkey);

  struct Masks;
  struct Grab;

 private:
  XHotkeys();
  // Grabs every lock variant of `grab`; false (and nothing left grabbed) when any was refused.
  bool grab(const Grab& grab);
  void ungrab(const Grab& grab);
  // A new keyboard map moves keys to other codes: each shortcut is grabbed again where its key now is.
  void regrab_all();
  // The key code and modifiers of `hotkey` in the current map; the error says why there are none.
  Result<Grab> resolve(const Hotkey& hotkey) const;

  // Runs the handler of the shortcut that a key press of `code` with the modifier `state` is; false for others.
  bool press(unsigned code, unsigned state);
  friend struct XHotkeysEvents;

  std::unique_ptr<Masks> masks_;
  std::map<std::string, std::unique_ptr<Grab>> grabs_;  // by X accelerator
  unsigned long keys_changed_handler_ = 0;
};

}  // namespace quv::fw::gtk
