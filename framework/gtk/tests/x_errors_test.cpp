// X errors on the toolkit's own connection (under Xvfb): the requests of each step go to the display as the program's
// would, and the log says which errors were unexpected.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/gtk/backend.hpp"
#include "quv-core/log/log.hpp"

// Last, and compiled apart from the other tests: Xlib's macros (None, Bool, Status) would reach what follows.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace quv::fw {
namespace {

// An error that no trap of the toolkit's expects is logged once per kind, naming its code and its request, and the
// program carries on, whatever came with it in the same turn of the loop; an error about a window or drawable that
// went away stays quiet, and so does one that a trap of the toolkit's own took, even of a kind that is logged when
// nothing expects it.
TEST(XErrors, AnUnexpectedErrorIsLoggedOncePerKindAndAWindowThatWentAwayIsNot) {
  auto backend = gtk::GtkBackend::create();
  ASSERT_TRUE(backend) << backend.error().message;
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_TRUE(GDK_IS_X11_DISPLAY(display));
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const ::Window root = DefaultRootWindow(x);
  quv::log::Capture capture;

  // What the trap held for the run logged of the step's requests, once the display answered them all and the main
  // loop had its turn.
  const auto logged_by = [&](const std::function<void()>& requests) {
    const size_t before = capture.records().size();
    requests();
    XSync(x, False);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::vector<std::string> lines;
    const auto records = capture.records();
    for (size_t i = before; i < records.size(); ++i) {
      if (records[i].target == "quv::fw::x11") lines.push_back(records[i].message);
    }
    return lines;
  };
  const auto unknown_atom_name = [&] {
    if (char* name = XGetAtomName(x, 0x7FFFFFF)) XFree(name);
  };
  // The same error, taken by a trap of the toolkit's own, as its calls that expect errors take them.
  const auto unknown_atom_name_trapped = [&] {
    gdk_x11_display_error_trap_push(display);
    unknown_atom_name();
    gdk_x11_display_error_trap_pop_ignored(display);
  };
  const auto bad_depth_pixmap = [&] { (void)XCreatePixmap(x, root, 8, 8, 7); };
  // A request for a window another program destroyed: the display answers BadWindow.
  const auto map_gone_window = [&] {
    const ::Window gone = XCreateSimpleWindow(x, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, gone);
    XMapWindow(x, gone);
  };

  const struct {
    const char* what;
    std::function<void()> requests;
    std::vector<std::string> expected;  // the error's and the request's names each line holds
  } steps[] = {
      {"an error the toolkit's own trap takes", unknown_atom_name_trapped, {}},
      {"a pixmap of a depth the display lacks", bad_depth_pixmap, {"BadValue", "X_CreatePixmap (53)"}},
      {"the same again", bad_depth_pixmap, {}},
      {"a window that went away, then an error the toolkit's own trap takes, in one turn",
       [&] {
         map_gone_window();
         unknown_atom_name_trapped();
       },
       {}},
      {"the trapped kind, with no trap", unknown_atom_name, {"BadAtom", "X_GetAtomName (17)"}},
      {"a window that went away", map_gone_window, {}},
      {"an unexpected error, then a window that went away, in one turn",
       [&] {
         (void)XLoadFont(x, "-quv-no-such-font-*");
         map_gone_window();
       },
       {"BadName", "X_OpenFont (45)"}},
      {"a drawable that went away",
       [&] {
         const Pixmap gone = XCreatePixmap(x, root, 8, 8, static_cast<unsigned>(DefaultDepth(x, DefaultScreen(x))));
         XFreePixmap(x, gone);
         GC context = XCreateGC(x, root, 0, nullptr);
         XFillRectangle(x, gone, context, 0, 0, 4, 4);
         XFreeGC(x, context);
       },
       {}},
  };
  for (const auto& step : steps) {
    const std::vector<std::string> lines = logged_by(step.requests);
    if (step.expected.empty()) {
      EXPECT_TRUE(lines.empty()) << step.what << ": " << ::testing::PrintToString(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << step.what << ": " << ::testing::PrintToString(lines);
    for (const std::string& part : step.expected) {
      EXPECT_NE(lines[0].find(part), std::string::npos) << step.what << ": " << lines[0];
    }
  }
  EXPECT_TRUE(capture.contains(quv::log::Level::Warn, "quv::fw::x11",
                               "unexpected x error: BadValue (integer parameter out of range for operation) on "
                               "request X_CreatePixmap (53); carrying on"));
}

}  // namespace
}  // namespace quv::fw
