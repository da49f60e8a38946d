// The candidate windows of the meeting sources: visible, not minimised top-level windows whose process is Teams,
// Zoom or Windows Live Captions and whose source the caller allows, in the system's window order.
#pragma once

#include <span>
#include <string>
#include <unordered_map>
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

// Tells whether a process of an allowed source runs, by its image as a scan names a window's source. No window can
// be a candidate while none does. What each process's image named is kept until the image changes (a launcher that
// becomes the program) or the process goes, so a look costs the listing and one read of each link.
class MeetingProgramLook {
 public:
  // None when the processes cannot be listed.
  std::optional<bool> running(ProcessInfo& processes, std::span<const captions::MeetingApp> allowed);

 private:
  struct Seen {
    std::string image;
    std::optional<captions::MeetingApp> app;
  };
  std::unordered_map<uint32_t, Seen> seen_;
};

// The candidates among the first 512 top-level windows, top of the z-order first. An empty list allows nothing.
std::vector<MeetingWindow> scan_meeting_windows(Desktop& desktop, ProcessInfo& processes,
                                                std::span<const captions::MeetingApp> allowed);

}  // namespace quv::app
