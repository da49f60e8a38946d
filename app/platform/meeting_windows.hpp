// The candidate windows of the meeting sources: visible, not minimised top-level windows whose process is Teams,
// Zoom or Windows Live Captions and whose source the caller allows, in the system's window order.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/platform/desktop.hpp"
#include "app/platform/process.hpp"
#include "quv-core/captions/elements.hpp"

namespace quv::app {

struct MeetingWindow {
  std::string title;  // empty when the window has none
  WindowId window = 0;
  captions::MeetingApp app = captions::MeetingApp::Teams;
  bool operator==(const MeetingWindow&) const = default;
};

inline constexpr size_t kMaxScannedWindows = 512;

// The window as a candidate, or none: visible, not minimised, with a process whose image names an allowed source.
// The title is read last, only for a candidate.
std::optional<MeetingWindow> meeting_window_filter(Desktop& desktop, ProcessInfo& processes, WindowId window,
                                                   std::span<const captions::MeetingApp> allowed);

// The candidates among the first 512 top-level windows, top of the z-order first. An empty list allows nothing.
std::vector<MeetingWindow> scan_meeting_windows(Desktop& desktop, ProcessInfo& processes,
                                                std::span<const captions::MeetingApp> allowed);

}  // namespace quv::app
