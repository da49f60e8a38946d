// A left click on the tray icon opens the tray popup over the icon while an account is signed in, and the main
// window while none is; the popup and the quick-log window hide as soon as they lose the focus, like menus.
#pragma once

#include <cstdint>

#include "framework/handle.hpp"

namespace quv::app {

struct UiHost;

// One event of the tray icon, as the application shell's tray hands it on. Every kind carries the icon's rectangle,
// in physical or logical pixels.
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class State { Down, Up };

  Kind kind = Kind::Click;
  Button button = Button::Left;  // clicks only
  State state = State::Up;       // clicks only
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool physical = true;
};

// The reopen guard: a click less than this after the popup hid itself does not reopen it.
inline constexpr int64_t kTrayReopenGuardMs = 300;

// The tray icon's handler: records the icon's place for the positioner, then toggles the popup (signed in) or shows
// the main window (signed out) on the release of a left click.
void tray_icon_clicked(const fw::AppHandle& app, const TrayIconEvent& event);

// The popup hid itself now.
void record_small_window_hidden(UiHost& host);

}  // namespace quv::app
