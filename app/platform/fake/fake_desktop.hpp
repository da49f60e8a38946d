// A scriptable window stack: windows with processes, titles, classes, owners and styles, the z-order, the
// foreground window, and monitors with their bounds and work areas.
#pragma once

#include <map>

#include "app/platform/desktop.hpp"

namespace quv::app::fake {

struct FakeWindow {
  uint32_t process_id = 0;
  std::optional<std::string> text = std::string("Untitled");
  std::string class_name = "Window";
  bool visible = true;
  bool minimized = false;
  WindowId owner = 0;  // 0: owned by nobody (its own root owner)
  bool tool = false;
  std::optional<bool> cloaked = false;
  MonitorId monitor = 0;
  std::vector<WindowId> children = {};
};

struct FakeMonitor {
  MonitorId id = 0;
  std::optional<MonitorInfo> info;  // none: unreadable
};

class FakeDesktop : public Desktop {
 public:
  std::map<WindowId, FakeWindow> windows;
  std::vector<WindowId> z_order;  // top first
  WindowId foreground = 0;
  std::vector<FakeMonitor> monitors;
  int child_visits = 0;

  FakeWindow& add_window(WindowId id, FakeWindow window) {
    z_order.push_back(id);
    return windows[id] = std::move(window);
  }
  void add_monitor(MonitorId id, Rect bounds, bool primary) {
    monitors.push_back({id, MonitorInfo{bounds, bounds, primary}});
  }

  WindowId foreground_window() override { return foreground; }
  void for_each_top_level_window(const std::function<bool(WindowId)>& visit) override {
    for (WindowId id : z_order) {
      if (!visit(id)) return;
    }
  }
  void for_each_child_window(WindowId window, const std::function<bool(WindowId)>& visit) override {
    for (WindowId child : find(window).children) {
      ++child_visits;
      if (!visit(child)) return;
    }
  }
  uint32_t window_process_id(WindowId window) override { return find(window).process_id; }
  std::optional<std::string> window_text(WindowId window) override { return find(window).text; }
  std::string window_class(WindowId window) override { return find(window).class_name; }
  bool is_visible(WindowId window) override { return find(window).visible; }
  bool is_minimized(WindowId window) override { return find(window).minimized; }
  WindowId root_owner(WindowId window) override {
    WindowId current = window;
    for (int depth = 0; depth < 64; ++depth) {
      WindowId owner = find(current).owner;
      if (owner == 0) return current;
      current = owner;
    }
    return current;
  }
  bool is_tool_window(WindowId window) override { return find(window).tool; }
  std::optional<bool> is_cloaked(WindowId window) override { return find(window).cloaked; }
  void for_each_monitor(const std::function<bool(MonitorId)>& visit) override {
    for (const auto& monitor : monitors) {
      if (!visit(monitor.id)) return;
    }
  }
  std::optional<MonitorInfo> monitor_info(MonitorId monitor) override {
    for (const auto& entry : monitors) {
      if (entry.id == monitor) return entry.info;
    }
    return std::nullopt;
  }
  MonitorId monitor_of_window(WindowId window) override { return find(window).monitor; }

 private:
  FakeWindow& find(WindowId window) {
    static FakeWindow missing{.process_id = 0, .text = std::nullopt, .visible = false};
    auto found = windows.find(window);
    return found == windows.end() ? missing : found->second;
  }
};

}  // namespace quv::app::fake
