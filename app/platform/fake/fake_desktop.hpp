// A scriptable window stack: windows with processes, titles, classes, owners and styles, the z-order, the
// foreground window, and monitors with their bounds and work areas.
#pragma once

#include <map>
#include <memory>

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
  int stack_reads = 0;    // walks of the top-level windows: what a scan asks of the whole desktop
  bool watchable = true;  // false: no watch of the windows can be kept
  uint64_t window_shows = 0;  // windows shown or hidden so far, as a watch hears them

  FakeWindow& add_window(WindowId id, FakeWindow window) {
    z_order.push_back(id);
    ++window_shows;
    return windows[id] = std::move(window);
  }
  void remove_window(WindowId id) {
    std::erase(z_order, id);
    windows.erase(id);
    ++window_shows;
  }
  void add_monitor(MonitorId id, Rect bounds, bool primary) {
    monitors.push_back({id, MonitorInfo{bounds, bounds, primary}});
  }

  WindowId foreground_window() override { return foreground; }
  void for_each_top_level_window(const std::function<bool(WindowId)>& visit) override {
    ++stack_reads;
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
  std::unique_ptr<WindowListWatch> watch_top_level_windows() override {
    if (!watchable) return nullptr;
    return std::make_unique<Watch>(*this);
  }

 private:
  class Watch final : public WindowListWatch {
   public:
    explicit Watch(FakeDesktop& desktop) : desktop_(desktop), seen_(desktop.window_shows) {}
    bool changed() override {
      const bool changed = desktop_.window_shows != seen_;
      seen_ = desktop_.window_shows;
      return changed;
    }

   private:
    FakeDesktop& desktop_;
    uint64_t seen_;
  };

  FakeWindow& find(WindowId window) {
    static FakeWindow missing{.process_id = 0, .text = std::nullopt, .visible = false};
    auto found = windows.find(window);
    return found == windows.end() ? missing : found->second;
  }
};

}  // namespace quv::app::fake
