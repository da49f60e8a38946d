#include "app/platform/meeting_windows.hpp"

#include <algorithm>

namespace quv::app {

std::optional<MeetingWindow> meeting_window_filter(Desktop& desktop, ProcessInfo& processes, WindowId window,
                                                   std::span<const captions::MeetingApp> allowed) {
  // The cheap tests first; the process is opened only for visible windows and the title read only for candidates.
  if (!desktop.is_visible(window) || desktop.is_minimized(window)) return std::nullopt;
  const uint32_t process_id = desktop.window_process_id(window);
  if (process_id == 0) return std::nullopt;
  const auto image = process_image_name(processes, process_id);
  if (!image) return std::nullopt;
  const auto app = captions::meeting_app_of_image(*image);
  if (!app || std::find(allowed.begin(), allowed.end(), *app) == allowed.end()) return std::nullopt;
  return MeetingWindow{window_title(desktop, window), window, *app};
}

std::vector<MeetingWindow> scan_meeting_windows(Desktop& desktop, ProcessInfo& processes,
                                                std::span<const captions::MeetingApp> allowed) {
  std::vector<WindowId> windows;
  desktop.for_each_top_level_window([&](WindowId window) {
    windows.push_back(window);
    return windows.size() < kMaxScannedWindows;
  });
  std::vector<MeetingWindow> candidates;
  if (allowed.empty()) return candidates;
  for (WindowId window : windows) {
    if (auto candidate = meeting_window_filter(desktop, processes, window, allowed)) {
      candidates.push_back(std::move(*candidate));
    }
  }
  return candidates;
}

}  // namespace quv::app
