// The window system as the tracker and the capture window see it: the foreground window, its process, title and
// monitor, and the tests that tell an application's main window from the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/process.hpp"
#include "quv-core/os/monitors.hpp"
#include "quv-core/os/sources.hpp"

namespace quv::app {

// Opaque handles; 0 is no window or no monitor.
using WindowId = uint64_t;
using MonitorId = uint64_t;

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Rect&) const = default;
};

struct MonitorInfo {
  Rect bounds;     // virtual-screen coordinates
  Rect work_area;  // the bounds less task bars and docks
  bool primary = false;
};

// A top-level window that is shown and not minimised, with its process (0 when unknown).
struct ShownWindow {
  WindowId window = 0;
  uint32_t process_id = 0;
  bool operator==(const ShownWindow&) const = default;
};

// Hears top-level windows shown or hidden (come, gone, minimised, restored) without asking the system anything, so
// that a scan of the desktop can be left out while nothing on it changed.
class WindowListWatch {
 public:
  virtual ~WindowListWatch() = default;
  // Whether a top-level window was shown or hidden since the watch began or since the last call.
  virtual bool changed() = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual WindowId foreground_window() = 0;
  // Top-level windows from the top of the z-order down; `visit` returns false to stop.
  virtual void for_each_top_level_window(const std::function<bool(WindowId)>& visit) = 0;
  // Child windows in the system's enumeration order; `visit` returns false to stop.
  virtual void for_each_child_window(WindowId window, const std::function<bool(WindowId)>& visit) = 0;
  // 0 when unknown.
  virtual uint32_t window_process_id(WindowId window) = 0;
  // UTF-8, none when unreadable.
  virtual std::optional<std::string> window_text(WindowId window) = 0;
  virtual std::string window_class(WindowId window) = 0;
  virtual bool is_visible(WindowId window) = 0;
  virtual bool is_minimized(WindowId window) = 0;
  // The root of the window's owner chain; the window itself when nobody owns it.
  virtual WindowId root_owner(WindowId window) = 0;
  virtual bool is_tool_window(WindowId window) = 0;
  // None when the system cannot say (the window then counts as not cloaked).
  virtual std::optional<bool> is_cloaked(WindowId window) = 0;
  // Of the first `limit` top-level windows from the top of the z-order down, those shown and not minimised, with
  // their processes: what a scan of the desktop asks of every window. A system that can ask in one go for every
  // window answers at once; by default each window is asked in turn.
  virtual std::vector<ShownWindow> shown_top_level_windows(size_t limit);
  // A watch of the top-level windows, which must not outlive the desktop; none when the system cannot keep one.
  virtual std::unique_ptr<WindowListWatch> watch_top_level_windows() { return nullptr; }

  // Monitors in the system's enumeration order; `visit` returns false to stop.
  virtual void for_each_monitor(const std::function<bool(MonitorId)>& visit) = 0;
  // None when the monitor's information cannot be read.
  virtual std::optional<MonitorInfo> monitor_info(MonitorId monitor) = 0;
  // 0 when the window is on no monitor.
  virtual MonitorId monitor_of_window(WindowId window) = 0;
};

inline constexpr size_t kMaxWindowTitleUnits = 2047;
inline constexpr size_t kMaxMonitors = 64;
inline constexpr size_t kMaxFrameHostChildren = 512;
// The process that draws the windows of packaged applications.
inline constexpr std::string_view kFrameHostName = "applicationframehost";

// At most 2047 UTF-16 units of the title; empty when there is none or it is unreadable.
std::string window_title(Desktop& desktop, WindowId window);

struct MonitorList {
  std::vector<MonitorId> monitors;
  std::vector<uint8_t> numbers;  // same length, same order
  bool operator==(const MonitorList&) const = default;
};

// At most 64 monitors; a monitor whose information cannot be read is left out.
MonitorList monitor_list(Desktop& desktop);

// Visible, not minimised, its own root owner, no tool window, not cloaked, with a title.
bool is_app_window(Desktop& desktop, WindowId window);

// The window's application (for a frame host, the hosted application) by the name the program goes by
// (program_name: firefox-esr's windows are Firefox's), its title and monitor number; none when its process cannot be
// named.
std::optional<WindowSample> window_app_and_monitor(Desktop& desktop, ProcessInfo& processes, WindowId window,
                                                   const MonitorList& monitors);

// The window source of the tracker over a desktop; never fails.
class DesktopWindowSource : public WindowSource {
 public:
  DesktopWindowSource(std::shared_ptr<Desktop> desktop, std::shared_ptr<ProcessInfo> processes)
      : desktop_(std::move(desktop)), processes_(std::move(processes)) {}
  PlatformResult<std::optional<WindowSample>> foreground_sample() override;

 private:
  std::shared_ptr<Desktop> desktop_;
  std::shared_ptr<ProcessInfo> processes_;
};

}  // namespace quv::app
