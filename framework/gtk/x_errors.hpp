// X errors on the toolkit's own connection to the display. Another program may destroy a window of ours, and the
// requests already on their way for it then fail; GDK ends the process on any X error that no trap of its own
// expects. So one trap is held for the whole run, beneath the toolkit's own traps, which still get theirs.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <string_view>

namespace quv::fw::gtk {

// Holds the trap for the whole run on an X display (once per display; nothing on another kind of display). An error
// that reaches it is the program's or the toolkit's fault unless it is about a window or drawable that went away
// (BadWindow, BadDrawable, which stay quiet): it is logged once per kind, with its code and request, and the
// program carries on, however many errors of other kinds came with it. Call on the main thread.
void hold_x_error_trap(GdkDisplay* display);

// Hears the loss of the connection to an X display, where the toolkit's own handler ends the process at once with
// status 1 and a line on the standard error only. From then on `lost` (see set_display_lost) runs with the reason on
// the thread that found the loss out, and the process ends with kDisplayLostExit: the display library cannot carry
// on, so neither the loop nor the caller gets control back. Nothing on another kind of display.
void hear_display_loss(GdkDisplay* display);

// What runs when the display is lost: work that needs neither the display nor the loop. It must not use the
// display: a second loss heard from within it ends the process at once.
void set_display_lost(std::function<void(std::string_view reason)> lost);

}  // namespace quv::fw::gtk
