// The desktop as an X11 window manager describes it (the EWMH hints: active window, stacking, process ids, names,
// states, window types and desktops), monitors from RandR, and idle time from the screen-saver extension. Talks
// XCB, whose errors come back per request, so a window that vanishes mid-query costs nothing but that answer.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/platform/desktop.hpp"
#include "app/platform/session.hpp"

struct xcb_connection_t;

namespace quv::app::linux_platform {

class X11Connection;

class X11Desktop : public Desktop {
 public:
  // None when no X display can be reached (`display`: empty for $DISPLAY).
  static std::unique_ptr<X11Desktop> connect(const std::string& display = {});
  ~X11Desktop() override;

  WindowId foreground_window() override;
  void for_each_top_level_window(const std::function<bool(WindowId)>& visit) override;
  void for_each_child_window(WindowId window, const std::function<bool(WindowId)>& visit) override;
  uint32_t window_process_id(WindowId window) override;
  std::optional<std::string> window_text(WindowId window) override;
  std::string window_class(WindowId window) override;
  bool is_visible(WindowId window) override;
  bool is_minimized(WindowId window) override;
  WindowId root_owner(WindowId window) override;
  bool is_tool_window(WindowId window) override;
  std::optional<bool> is_cloaked(WindowId window) override;
  std::vector<ShownWindow> shown_top_level_windows(size_t limit) override;
  // Over a connection of its own, which hears the root's children mapped, unmapped and reparented and is never
  // asked anything: what it hears waits there, waking nobody, until changed() reads it.
  std::unique_ptr<WindowListWatch> watch_top_level_windows() override;
  void for_each_monitor(const std::function<bool(MonitorId)>& visit) override;
  std::optional<MonitorInfo> monitor_info(MonitorId monitor) override;
  MonitorId monitor_of_window(WindowId window) override;

 private:
  X11Desktop(std::shared_ptr<X11Connection> connection, std::string display)
      : x_(std::move(connection)), display_(std::move(display)) {}
  std::shared_ptr<X11Connection> x_;
  std::string display_;
};

// Milliseconds since the last input of the X session.
class X11IdleReader : public IdleReader {
 public:
  static std::unique_ptr<X11IdleReader> connect(const std::string& display = {});
  ~X11IdleReader() override;
  PlatformResult<uint64_t> idle_ms() override;

 private:
  explicit X11IdleReader(std::shared_ptr<X11Connection> connection) : x_(std::move(connection)) {}
  std::shared_ptr<X11Connection> x_;
};

}  // namespace quv::app::linux_platform
