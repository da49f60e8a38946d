// Running the real program as a user starts it: its own home and XDG directories, the session bus and X display of
// the test (with-private-display and dbus-run-session around the test program), and the stand-in service as its
// service. What the test sees is what a desktop sees: the program's windows on the X display, its tray item
// registered with a StatusNotifierWatcher of the test's own and the menu that item exports, its output, exit code and
// files.
#pragma once

#include <gio/gio.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/dbus_fixture.hpp"
#include "app/tests/program/spawn.hpp"
#include "app/tests/program/window_picture.hpp"
#include "framework/testing/status_notifier_host.hpp"
#include "framework/testing/x_keyboard.hpp"
#include "quv-core/sqlite/sqlite.hpp"
#include "tools/stand-in/testing/stand_in.hpp"

extern char** environ;

namespace quv::app::program {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr const char* kIdentifier = "com.tallowby.quv.desktop";

// The program under test, which the test runner passes in $QUV_DESKTOP_PROGRAM: its path is not compiled in, so a
// clone at another path builds the same test objects and finds them in the compiler cache.
inline std::string desktop_program() {
  const char* path = std::getenv("QUV_DESKTOP_PROGRAM");
  if (path == nullptr || *path == '\0') {
    throw std::runtime_error("QUV_DESKTOP_PROGRAM is not set: run the program tests through ctest");
  }
  return path;
}

// How long a program test waits for a state before it calls the wait a hang. The tests wait for what they need to
// see, never for a time; this bound is far beyond any wait on a machine loaded many times over (CI runs on two
// cores), and only keeps a hang from lasting until CTest's own time-out.
inline constexpr milliseconds kHangLimit{120'000};

template <class F>
bool eventually(F condition, milliseconds limit = kHangLimit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return condition();
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A user's private directories for one test.
class Home {
 public:
  Home() {
    static std::atomic<int> counter{0};
    base_ = std::filesystem::temp_directory_path() /
            ("quv-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base_);
    for (const char* dir : {"home", "data", "config", "runtime", "cache"}) std::filesystem::create_directories(base_ / dir);
    ::chmod((base_ / "runtime").c_str(), 0700);
  }
  ~Home() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  const std::filesystem::path& base() const { return base_; }
  std::filesystem::path data_home() const { return base_ / "data"; }
  // The program's data directory.
  std::filesystem::path data_dir() const { return base_ / "data" / kIdentifier; }

  // Variables this user's session sets beyond the directories and the service.
  std::vector<std::pair<std::string, std::string>> extra_environment;

  // The environment of a program started by this user: the test's own, with the home, the XDG directories and the
  // service URL replaced.
  std::vector<std::string> environment(const std::string& service_url) const {
    const std::vector<std::pair<std::string, std::string>> replaced = {
        {"HOME", (base_ / "home").string()},         {"XDG_DATA_HOME", (base_ / "data").string()},
        {"XDG_CONFIG_HOME", (base_ / "config").string()}, {"XDG_RUNTIME_DIR", (base_ / "runtime").string()},
        {"XDG_CACHE_HOME", (base_ / "cache").string()},   {"QUV_SERVICE_URL", service_url},
        {"NO_AT_BRIDGE", "1"}};
    std::vector<std::string> out;
    for (const auto& [key, value] : extra_environment) out.push_back(key + "=" + value);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      bool overridden = false;
      for (const auto& [key, value] : replaced) overridden |= key == name;
      for (const auto& [key, value] : extra_environment) overridden |= key == name;
      if (!overridden) out.push_back(text);
    }
    for (const auto& [key, value] : replaced) out.push_back(key + "=" + value);
    return out;
  }

 private:
  std::filesystem::path base_;
};

// Windows that a window manager reports as the active one (_NET_ACTIVE_WINDOW on the
// root), so that the program's tracker sees the user at work in them.
class ActiveWindows {
 public:
  ActiveWindows() : x_(xcb_connect(nullptr, nullptr)) {
    if (!xcb_connection_has_error(x_)) screen_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
  }
  ~ActiveWindows() { xcb_disconnect(x_); }
  ActiveWindows(const ActiveWindows&) = delete;
  ActiveWindows& operator=(const ActiveWindows&) = delete;

  bool ok() const { return screen_ != nullptr; }

  // Opens a window of this title, owned by the process `pid` (the application the tracker names it by), and makes it
  // the active one.
  void activate(std::string_view title, pid_t pid) {
    const xcb_window_t window = xcb_generate_id(x_);
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, window, screen_->root, 0, 0, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
    const uint32_t owner = static_cast<uint32_t>(pid);
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &owner);
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(x_, window);
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, screen_->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
    free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
  }

 private:
  xcb_atom_t atom(std::string_view name) {
    auto* reply = xcb_intern_atom_reply(
        x_, xcb_intern_atom(x_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
  }

  xcb_connection_t* x_;
  xcb_screen_t* screen_ = nullptr;
};

// The events the program's outbox holds, as "source data" texts; empty when it can't be read.
inline std::vector<std::string> outbox_events(const Home& home) {
  std::vector<std::string> out;
  auto db = sqlite::Database::open((home.data_dir() / "outbox.sqlite3").string(), sqlite::OpenMode::ReadOnly);
  if (!db) return out;
  auto statement = db->prepare("SELECT source, data FROM outbox_events ORDER BY seq");
  if (!statement) return out;
  while (true) {
    auto row = statement->step();
    if (!row || !*row) break;
    out.push_back(statement->column_text(0).value_or("") + " " + statement->column_text(1).value_or(""));
  }
  return out;
}

// The user's web browser, as the desktop knows it (the default handler of http links): it follows the service's
// redirects and hands the quv: link it ends on to the desktop (xdg-open), as a browser does with a scheme it does
// not serve; the desktop starts the handler the program registered. What it did goes to browser.log beside the
// user's directories: "open URL", "link LINK", "exit CODE" (xdg-open's, which is the handler's).
inline void install_stand_in_browser(const Home& home) {
  const std::filesystem::path script = home.base() / "browser";
  const std::string log = (home.base() / "browser.log").string();
  {
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "echo \"open $1\" >> '" << log << "'\n"
        << "link=$(curl -s -o /dev/null -w '%{redirect_url}' \"$1\")\n"
        << "echo \"link $link\" >> '" << log << "'\n"
        << "xdg-open \"$link\"\n"
        << "echo \"exit $?\" >> '" << log << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::filesystem::path applications = home.data_home() / "applications";
  std::filesystem::create_directories(applications);
  std::ofstream(applications / "stand-in-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  std::ofstream(home.base() / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\n"
      << "x-scheme-handler/https=stand-in-browser.desktop\n";
}

// One start of the program. Ends it (SIGKILL) if it still runs when the object goes.
class Program {
 public:
  Program(const Home& home, const std::string& service_url, std::vector<std::string> args = {}) {
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(counter++);
    out_ = home.base() / ("stdout-" + tag);
    err_ = home.base() / ("stderr-" + tag);
    std::vector<std::string> argv = {desktop_program()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn_process(std::move(argv), home.environment(service_url), out_, err_);
  }
  ~Program() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The exit code once the program ended within `limit` (128 + the signal when a signal ended it).
  std::optional<int> wait_exit(milliseconds limit = kHangLimit) {
    if (exit_code_) return exit_code_;
    const auto deadline = Clock::now() + limit;
    do {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      std::this_thread::sleep_for(milliseconds(10));
    } while (Clock::now() < deadline);
    return std::nullopt;
  }
  bool running() { return !wait_exit(milliseconds(0)); }

  std::string output() const { return read_file(out_); }
  std::string errors() const { return read_file(err_); }
  bool wait_for_output(const std::string& text, milliseconds limit = kHangLimit) {
    return eventually([&] { return output().find(text) != std::string::npos || !running(); }, limit) &&
           output().find(text) != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::filesystem::path out_, err_;
};

// The top-level windows the X display shows (mapped), with their titles, places and sizes.
struct ShownWindow {
  std::string title;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Each top-level window the display shows (mapped), with its title.
template <class F>
void for_each_shown_window(xcb_connection_t* x, F visit) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, screen->root), nullptr);
  if (tree == nullptr) return;
  xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    auto* attributes = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable) continue;
    auto* name = xcb_get_property_reply(
        x, xcb_get_property(x, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string title;
    if (name != nullptr) {
      title.assign(static_cast<const char*>(xcb_get_property_value(name)),
                   static_cast<size_t>(xcb_get_property_value_length(name)));
    }
    free(name);
    visit(children[i], title);
  }
  free(tree);
}

inline std::vector<ShownWindow> shown_windows() {
  std::vector<ShownWindow> out;
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (!xcb_connection_has_error(x)) {
    for_each_shown_window(x, [&](xcb_window_t id, const std::string& title) {
      ShownWindow window{title};
      if (auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr)) {
        window.x = geometry->x;
        window.y = geometry->y;
        window.width = geometry->width;
        window.height = geometry->height;
        free(geometry);
      }
      out.push_back(std::move(window));
    });
  }
  xcb_disconnect(x);
  return out;
}

// Whether a window of that title is shown.
inline bool window_shown(const std::string& title) {
  for (const ShownWindow& window : shown_windows()) {
    if (window.title == title) return true;
  }
  return false;
}

// A user at the X display: brings a window to the keyboard, as a window manager does on a click, and types on it
// through the XTEST extension (the server's own US keymap).
class Keyboard : public fw::testing::XKeyboard {
 public:
  Keyboard() : x_(connection()) {}

  // Gives the keyboard to the shown top-level window of this title; false when there is none.
  bool focus(const std::string& title) { return focus_one(title, false); }

  // Gives the keyboard to the topmost shown window of this title: the one shown last, over the others.
  bool focus_topmost(const std::string& title) { return focus_one(title, true); }

  // Waits until the focused window has drawn something and then kept the same picture for a second: the page is on
  // screen and waits for the user.
  bool wait_until_still(milliseconds limit = kHangLimit) {
    std::optional<size_t> last;
    auto still_since = Clock::now();
    return eventually(
        [&] {
          const std::optional<size_t> picture = picture_hash();
          if (!picture || picture != last) {
            last = picture;
            still_since = Clock::now();
            return false;
          }
          return Clock::now() - still_since >= milliseconds(1'000);
        },
        limit);
  }

  // Moves the page's focus to its next control, as a user does who watches the focus ring move: Tab again while a
  // Tab changed nothing on screen (the page was not listening yet). False when the picture never changed.
  bool tab_to_next_control() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!wait_until_still()) return false;
      const std::optional<size_t> before = picture_hash();
      if (!key(kTab)) return false;
      if (eventually([&] { return picture_hash() != before; }, milliseconds(20'000))) return wait_until_still();
    }
    return false;
  }

  // One key by its keysym (Tab 0xff09, Return 0xff0d), with Shift when the keymap wants it.
  bool key(xcb_keysym_t keysym) { return with(keysym, {}); }

  // Ctrl and a key, as for selecting all of a field (Ctrl+A).
  bool control_key(xcb_keysym_t keysym) { return with(keysym, kControl); }

  // Printable ASCII, one key each.
  bool type(std::string_view text) {
    for (char c : text) {
      if (!key(static_cast<unsigned char>(c))) return false;
    }
    return true;
  }

  static constexpr xcb_keysym_t kTab = 0xff09;
  static constexpr xcb_keysym_t kReturn = 0xff0d;

 private:
  // The display lists top-level windows bottom to top: the first of a title is the lowest, the last the topmost.
  bool focus_one(const std::string& title, bool topmost) {
    std::optional<xcb_window_t> found;
    for_each_shown_window(x_, [&](xcb_window_t id, const std::string& shown) {
      if (shown == title && (topmost || !found)) found = id;
    });
    if (!found) return false;
    focused_ = *found;
    xcb_set_input_focus(x_, XCB_INPUT_FOCUS_POINTER_ROOT, *found, XCB_CURRENT_TIME);
    sync();
    return true;
  }

  // The key, after `modifier` when one is given and Shift when the keymap wants it.
  bool with(xcb_keysym_t keysym, std::optional<xcb_keysym_t> modifier) {
    const auto code = code_of(keysym);
    if (!code) return false;
    if (modifier) return code->second ? chord({*modifier, kShift, keysym}) : chord({*modifier, keysym});
    return code->second ? chord({kShift, keysym}) : chord({keysym});
  }

  // A hash of the focused window's pixels; none while the window can't be read or shows one colour only.
  std::optional<size_t> picture_hash() {
    auto* geometry = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, focused_), nullptr);
    if (geometry == nullptr) return std::nullopt;
    const uint16_t width = geometry->width;
    const uint16_t height = geometry->height;
    free(geometry);
    auto* image = xcb_get_image_reply(
        x_, xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, focused_, 0, 0, width, height, ~0u), nullptr);
    if (image == nullptr) return std::nullopt;
    const std::string_view pixels(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                                  static_cast<size_t>(xcb_get_image_data_length(image)));
    std::optional<size_t> hash;
    if (pixels.size() >= 8 && pixels.find_first_not_of(pixels.substr(0, 4)) != std::string_view::npos) {
      hash = std::hash<std::string_view>{}(pixels);
    }
    free(image);
    return hash;
  }

  xcb_connection_t* x_;
  xcb_window_t focused_ = XCB_NONE;
};

// The program's main window with the keyboard, once its page is on screen.
inline void ready_to_type(Keyboard& keyboard) {
  ASSERT_TRUE(keyboard.ok());
  ASSERT_TRUE(eventually([] { return window_shown("QUV"); }));
  ASSERT_TRUE(keyboard.focus("QUV"));
  ASSERT_TRUE(keyboard.wait_until_still());
}

// What the browser of install_stand_in_browser did so far.
inline std::string browser_log(const Home& home) { return read_file(home.base() / "browser.log"); }

// The user picks "Continue with Google", the sign-in screen's first control, in the program's main window, until the
// browser opens. Picked again when it did not: on a busy machine the screen's controls can show only after the Tab
// meant for them, which then focused nothing, and the Return after it pressed nothing.
inline void continue_with_google(Keyboard& keyboard, const Home& home) {
  ready_to_type(keyboard);
  const auto opened = [&] { return browser_log(home).find("open ") != std::string::npos; };
  for (int attempt = 0; attempt < 3 && !opened(); ++attempt) {
    ASSERT_TRUE(keyboard.tab_to_next_control());
    keyboard.key(Keyboard::kReturn);
    // Long enough for a browser that a loaded machine starts slowly: a second press would start a second sign-in.
    (void)eventually(opened, milliseconds(45'000));
  }
  ASSERT_TRUE(opened()) << "the browser never opened";
}

// Whether the service has answered a sign-in of the program's with a session.
inline bool signed_in_at(const quv::testing::StandIn& service, std::string_view with) {
  const std::string requests = json::to_text(service.requests("?path=/v1/auth/verify"));
  return requests.find("\"status\":200") != std::string::npos && requests.find(with) != std::string::npos;
}

// Signs in on the main window's sign-in screen by the code the service "mails" to `email`.
inline void sign_in_by_code(const quv::testing::StandIn& service, const std::string& email) {
  Keyboard keyboard;
  ready_to_type(keyboard);
  // "Use an email code instead", the second control; the address field has the focus then.
  ASSERT_TRUE(keyboard.tab_to_next_control());
  ASSERT_TRUE(keyboard.tab_to_next_control());
  keyboard.key(Keyboard::kReturn);

  // The code the service "mails". The address is typed again, over what the field holds, when no code came: on a
  // busy machine the keys can reach the page before the address field is on screen.
  std::string code;
  const auto mailed = [&] {
    for (const std::string& line : service.printed()) {
      const std::string prefix = "QUV_STANDIN_CODE email=" + email + " code=";
      if (line.starts_with(prefix)) code = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
    }
    return !code.empty();
  };
  for (int attempt = 0; attempt < 3 && code.empty(); ++attempt) {
    keyboard.control_key('a');
    keyboard.type(email);
    keyboard.key(Keyboard::kReturn);
    (void)eventually(mailed, milliseconds(30'000));
  }
  ASSERT_FALSE(code.empty()) << json::to_text(service.requests());
  // Typed again, over what the field holds, when the code field was not on screen yet.
  bool signed_in = false;
  for (int attempt = 0; attempt < 3 && !signed_in; ++attempt) {
    keyboard.control_key('a');
    keyboard.type(code);
    signed_in = eventually([&] { return signed_in_at(service, code); }, milliseconds(30'000));
  }
  ASSERT_TRUE(signed_in) << json::to_text(service.requests());
}

// A desktop's tray host: owns org.kde.StatusNotifierWatcher on the session bus, hears the program register its
// item, reads and clicks the icon and the menu that item exports (com.canonical.dbusmenu).
using TrayWatcher = fw::testing::StatusNotifierHost;

}  // namespace quv::app::program
