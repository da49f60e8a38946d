#include "app/platform/meeting_windows.hpp"

#include <algorithm>

namespace quv::app {

namespace {

// The tests that follow the window's own: its process's image names a watched application.
std::optional<MeetingWindow> candidate_of(Desktop& desktop, ProcessInfo& processes, WindowId window,
                                          uint32_t process_id, std::span<const captions::MeetingApp> allowed) {
  if (process_id == 0) return std::nullopt;
  const auto image = process_image_name(processes, process_id);
  if (!image) return std::nullopt;
  const auto app = captions::meeting_app_of_image(*image);
  if (!app || std::find(allowed.begin(), allowed.end(), *app) == allowed.end()) return std::nullopt;
  return MeetingWindow{window_title(desktop, window), window, *app};
}

}  // namespace

std::optional<MeetingWindow> meeting_window_filter(Desktop& desktop, ProcessInfo& processes, WindowId window,
                                                   std::span<const captions::MeetingApp> allowed) {
  // The cheap tests first; the process is opened only for visible windows and the title read only for candidates.
  if (!desktop.is_visible(window) || desktop.is_minimized(window)) return std::nullopt;
  return candidate_of(desktop, processes, window, desktop.window_process_id(window), allowed);
}

std::vector<MeetingWindow> scan_meeting_windows(Desktop& desktop, ProcessInfo& processes,
                                                std::span<const captions::MeetingApp> allowed) {
  std::vector<MeetingWindow> candidates;
  if (allowed.empty()) return candidates;
  // Every window's state in one go: asked window by window, a scan woke the caption thread for each answer.
  for (const ShownWindow& shown : desktop.shown_top_level_windows(kMaxScannedWindows)) {
    if (auto candidate = candidate_of(desktop, processes, shown.window, shown.process_id, allowed)) {
      candidates.push_back(std::move(*candidate));
    }
  }
  return candidates;
}

}  // namespace quv::app
