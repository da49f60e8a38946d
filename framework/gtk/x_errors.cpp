#include "framework/gtk/x_errors.hpp"

#include <gdk/gdkx.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/backend.hpp"
#include "quv-core/log/log.hpp"

// Last, and compiled apart from the other files of the target: the display's internals (its chain of handlers that
// see every error first) come with macros of the library's own, min and max among them.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace quv::fw::gtk {
namespace {

constexpr log::Logger kXErrorLog{"quv::fw::x11"};
constexpr const char* kWatchKey = "quv-x-error-watch";
// Errors noted between two looks at the trap; a flood beyond this is the same few kinds again.
constexpr size_t kMaxNoted = 256;

struct ErrorKind {
  uint8_t code = 0;
  uint8_t request = 0;
  uint16_t minor = 0;
  auto operator<=>(const ErrorKind&) const = default;
};

// One display's trap and what was noted of its errors. Made once and never freed: the toolkit keeps its display
// open for the whole run, and the display's handler chain points here.
struct ErrorWatch {
  GdkDisplay* display = nullptr;
  _XAsyncHandler handler{};
  std::mutex mutex;
  std::vector<ErrorKind> noted;  // since the trap was last looked at
  bool look_due = false;
  std::set<ErrorKind> logged;  // main thread only
};

std::string error_name(Display* display, uint8_t code) {
  char text[160] = {};
  XGetErrorText(display, code, text, sizeof text);
  return text[0] != '\0' ? std::string(text) : "error " + std::to_string(code);
}

// "X_CreatePixmap (53)", or for an extension's request "X_RenderCreatePicture (RENDER 139.4)".
std::string request_name(Display* display, uint8_t request, uint16_t minor) {
  char text[160] = {};
  if (request < 128) {
    XGetErrorDatabaseText(display, "XRequest", std::to_string(request).c_str(), "", text, sizeof text);
    return (text[0] != '\0' ? std::string(text) + " " : std::string()) + "(" + std::to_string(request) + ")";
  }
  std::string extension;
  for (_XExtension* known = display->ext_procs; known != nullptr; known = known->next) {
    if (known->codes.major_opcode == request && known->name != nullptr) extension = known->name;
  }
  const std::string numbers = std::to_string(request) + "." + std::to_string(minor);
  if (extension.empty()) return "of an extension (" + numbers + ")";
  XGetErrorDatabaseText(display, "XRequest", (extension + "." + std::to_string(minor)).c_str(), "", text, sizeof text);
  return (text[0] != '\0' ? std::string(text) + " " : std::string()) + "(" + extension + " " + numbers + ")";
}

// On the main loop, soon after errors were noted. Which trap took an error is known only here, and only in part: the
// trap held for the run says which code it took last, and an error a trap of the toolkit's own took was expected
// there.
gboolean look_at_trap(gpointer data) {
  auto* watch = static_cast<ErrorWatch*>(data);
  // Taking the trap waits for the display to answer everything asked so far, so every error of those requests has
  // been noted by now.
  const int taken = gdk_x11_display_error_trap_pop(watch->display);
  gdk_x11_display_error_trap_push(watch->display);
  std::vector<ErrorKind> noted;
  {
    std::lock_guard lock(watch->mutex);
    noted.swap(watch->noted);
    watch->look_due = false;
  }
  // Every error of the turn went to a trap of the toolkit's.
  if (taken == Success) return G_SOURCE_REMOVE;
  // The errors after the last one of the code the trap took went to the toolkit's traps. Those up to it cannot be
  // told apart: each of their kinds is logged, so that an error of ours followed in the same turn by one of another
  // kind (a window destroyed from outside) is still heard, at the price of naming an expected one that came before.
  auto candidates_end = noted.end();
  for (auto at = noted.rbegin(); at != noted.rend(); ++at) {
    if (at->code == taken) {
      candidates_end = at.base();
      break;
    }
  }
  Display* display = GDK_DISPLAY_XDISPLAY(watch->display);
  for (auto kind = noted.begin(); kind != candidates_end; ++kind) {
    // A window or drawable another program destroyed fails the requests already on their way for it: no fault.
    if (kind->code == BadWindow || kind->code == BadDrawable || !watch->logged.insert(*kind).second) continue;
    kXErrorLog.warn("unexpected x error: {} on request {}; carrying on", error_name(display, kind->code),
                    request_name(display, kind->request, kind->minor));
  }
  return G_SOURCE_REMOVE;
}

// First in the display's chain for every error, before its error handler, which hands the error to a trap: only
// notes it and asks for a look at the trap.
Bool note_error(Display*, xReply* reply, char*, int, XPointer data) {
  if (reply->generic.type != X_Error) return False;
  const auto* error = reinterpret_cast<const xError*>(reply);
  auto* watch = reinterpret_cast<ErrorWatch*>(data);
  bool ask = false;
  {
    std::lock_guard lock(watch->mutex);
    if (watch->noted.size() < kMaxNoted) watch->noted.push_back({error->errorCode, error->majorCode, error->minorCode});
    ask = !std::exchange(watch->look_due, true);
  }
  if (ask) g_idle_add_full(G_PRIORITY_HIGH, look_at_trap, watch, nullptr);
  return False;
}

// ---- the connection lost ----

struct DisplayLoss {
  std::mutex mutex;
  std::function<void(std::string_view)> lost;
  std::atomic<bool> heard{false};
};

DisplayLoss& display_loss() {
  static auto* loss = new DisplayLoss;  // never freed: the handler may run while the process ends
  return *loss;
}

thread_local bool ending_here = false;

std::string loss_reason(Display* display, int system_error) {
  std::string reason = "the X server of ";
  reason += display != nullptr && DisplayString(display) != nullptr ? DisplayString(display) : "the display";
  reason += " ended, or closed this program's connection";
  // What the last failed call of the connection said, when that says more than "try again".
  if (system_error != 0 && system_error != EAGAIN && system_error != EINTR) {
    reason += std::string(" (") + std::strerror(system_error) + ")";
  }
  return reason;
}

// Xlib's handler for a connection that cannot be used any more. It must not return into Xlib, whose default then
// ends the process, nor use the display: it runs the program's hook and ends the process itself.
int on_connection_lost(Display* display) {
  const int system_error = errno;
  // The hook used the display after all: what it had to do is as done as it gets.
  if (ending_here) std::_Exit(kDisplayLostExit);
  ending_here = true;
  DisplayLoss& loss = display_loss();
  // Another thread is ending the process already, its hook at work: this one waits for the end.
  if (loss.heard.exchange(true)) {
    for (;;) ::pause();
  }
  std::function<void(std::string_view)> lost;
  {
    std::lock_guard lock(loss.mutex);
    lost = loss.lost;
  }
  const std::string reason = loss_reason(display, system_error);
  if (lost) {
    lost(reason);
  } else {
    kXErrorLog.error("lost the connection to the display ({}); ending with status {}", reason, kDisplayLostExit);
  }
  std::fflush(nullptr);
  std::_Exit(kDisplayLostExit);
}

}  // namespace

void hear_display_loss(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  // The handler is the process's, not the display's; the toolkit set its own when it opened the display.
  XSetIOErrorHandler(on_connection_lost);
}

void set_display_lost(std::function<void(std::string_view reason)> lost) {
  DisplayLoss& loss = display_loss();
  std::lock_guard lock(loss.mutex);
  loss.lost = std::move(lost);
}

void hold_x_error_trap(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  if (g_object_get_data(G_OBJECT(display), kWatchKey) != nullptr) return;
  auto* watch = new ErrorWatch;
  watch->display = display;
  g_object_set_data(G_OBJECT(display), kWatchKey, watch);
  gdk_x11_display_error_trap_push(display);
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  watch->handler.handler = note_error;
  watch->handler.data = reinterpret_cast<XPointer>(watch);
  LockDisplay(x);
  watch->handler.next = x->async_handlers;
  x->async_handlers = &watch->handler;
  UnlockDisplay(x);
}

}  // namespace quv::fw::gtk
