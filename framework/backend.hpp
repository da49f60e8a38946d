// The operations every backend provides (gtk/ and headless/ implement them file for file), and what a backend
// tells the core about its windows. Everything here runs on the main thread except Backend::post.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets.hpp"
#include "framework/config.hpp"
#include "framework/hotkey.hpp"
#include "framework/menu.hpp"
#include "framework/types.hpp"

namespace quv::fw {

// Where a message from a page came from, as the webview reports it.
struct MessageSource {
  bool main_frame = false;
  std::string origin;  // scheme://host[:port] of the sending frame's document
};

// Where the web engine keeps what it stores for the program.
struct WebEnvironment {
  std::filesystem::path data_dir;   // website data (local storage, IndexedDB): kept across starts, one per user
  std::filesystem::path cache_dir;  // the web engine's caches, which may go at any time
};

// What becomes of a navigation of a window's top-level frame.
enum class NavigationPolicy {
  Load,      // a document of our own origin
  Download,  // the page's own object URL or a data URL: saved as a file, never shown in the window
  Refuse,
};

// The core's side of a window: the backend calls these on the main thread.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The user (or the system) asks to close the window; the core decides and destroys it when nothing prevents it.
  virtual void on_close_requested(const std::string& label) = 0;
  // The window is gone without the core asking (another program destroyed it on the display): the core forgets it
  // and lets its native window go later, never inside this call.
  virtual void on_window_destroyed(const std::string& label) = 0;
  virtual void on_focus_changed(const std::string& label, bool focused) = 0;
  // A new document starts in the window: the previous page's calls, channels and listeners end with it.
  virtual void on_page_loading(const std::string& label) = 0;
  virtual void on_page_message(const std::string& label, const MessageSource& source, std::string_view text) = 0;
  // A navigation of the top-level frame (new windows are refused always).
  virtual NavigationPolicy navigation_policy(const std::string& label, std::string_view url) = 0;
  // A download the page started: the file made for it in the user's download folder, or why there is none.
  virtual Result<std::filesystem::path> download_destination(const std::string& label,
                                                             std::string_view suggested_name) = 0;
  // The download written to `path` ended; after a failure the file made for it goes again.
  virtual void download_finished(const std::string& label, const std::filesystem::path& path,
                                 const Result<>& outcome) = 0;
  // The asset scheme: answers a request path of the window's page.
  virtual std::optional<AssetResponse> serve_asset(const std::string& label, std::string_view path) = 0;
  // The script installed at document start into top-level frames of our own origin.
  virtual std::string bridge_script(const std::string& label) = 0;
};

// A native window with its webview.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual Result<> show() = 0;
  virtual Result<> hide() = 0;
  virtual Result<> unminimize() = 0;
  virtual Result<> set_focus() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<> set_size(LogicalSize size) = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<> set_position(PhysicalPosition position) = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<> set_theme(std::optional<Theme> theme) = 0;
  virtual Result<Theme> theme() = 0;
  virtual Result<std::string> title() = 0;
  virtual Result<> print() = 0;
  // Loads a URL of our asset origin (a path such as "index.html" or "/settings").
  virtual Result<> navigate(std::string_view url) = 0;
  // Hands one message of the bridge's wire form to the page.
  virtual void deliver(const Json& message) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Told once, before the first window, when the application is built; a backend told nothing keeps nothing.
  virtual void prepare(const WebEnvironment& environment) = 0;
  // The icon of every window that has none of its own; told before the first window when the program has one.
  virtual void set_default_icon(const Icon& icon) = 0;
  // Runs the event loop on the calling thread (the main thread) until quit(); `ready` runs once, first.
  virtual void run(std::function<void()> ready) = 0;
  // Queues work for the main thread; callable from any thread, before and during run().
  virtual void post(std::function<void()> task) = 0;
  virtual void quit() = 0;
  // Told before run(): `end` runs on the main thread, with the request's name ("SIGTERM"), each time the system or
  // the user asks the process to end while the loop runs (a logout, a shutdown, Ctrl+C, kill). A backend that
  // hears no such request keeps nothing.
  virtual void on_end_requested(std::function<void(std::string_view request)> end) { (void)end; }
  // Told before run(): `lost` runs, with the reason, when the connection to the display is lost (the display server
  // ended, or another client killed ours). Nothing of the display may be used then, nor the loop: `lost` does what
  // can be done without them, and once it returns the backend ends the process with kDisplayLostExit. A backend
  // without a display keeps nothing.
  virtual void on_display_lost(std::function<void(std::string_view reason)> lost) { (void)lost; }
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config, WindowHost& host) = 0;
  virtual std::vector<Monitor> monitors() = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual Result<PhysicalPosition> cursor_position() = 0;
  // System-wide shortcuts: `pressed` runs on the main thread for each press. Registering a hotkey that is taken
  // (by this program or another) fails.
  virtual Result<> register_hotkey(const Hotkey& hotkey, std::function<void()> pressed) = 0;
  virtual Result<> unregister_hotkey(const Hotkey& hotkey) = 0;
  // A tray icon with its menu; its events reach `host` on the main thread. A backend without a tray fails.
  virtual Result<std::unique_ptr<NativeTray>> create_tray(const TrayIconSpec& spec, TrayHost& host) {
    (void)spec;
    (void)host;
    return fail("this backend has no tray");
  }
};

// The status the process ends with when its connection to the display was lost (sysexits' EX_IOERR): neither the
// toolkit's own 1 nor the 101 of a program that cannot start.
inline constexpr int kDisplayLostExit = 74;

// The origin every page of ours is served from.
inline constexpr std::string_view kAssetScheme = "quv";
inline constexpr std::string_view kAssetOrigin = "quv://localhost";

}  // namespace quv::fw
