// X errors on the toolkit's own connection to the display. Another program may destroy a window of ours, and the
// requests already on their way for it then fail; GDK ends the process on any X error that no trap of its own
// expects. So one trap is held for the whole run, beneath the toolkit's own traps, which still get theirs.
#pragma once

#include <gdk/gdk.h>

namespace quv::fw::gtk {

// Holds the trap for the whole run on an X display (once per display; nothing on another kind of display). An error
// that reaches it is the program's or the toolkit's fault unless it is about a window or drawable that went away
// (BadWindow, BadDrawable, which stay quiet): it is logged once per kind, with its code and request, and the
// program carries on, however many errors of other kinds came with it. Call on the main thread.
void hold_x_error_trap(GdkDisplay* display);

}  // namespace quv::fw::gtk
