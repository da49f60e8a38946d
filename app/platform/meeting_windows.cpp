#include "app/platform/meeting_windows.hpp"

#include <algorithm>

namespace quv::app {

namespace {

// The source of a process, when its image names one that is allowed.
std::optional<captions::MeetingApp> allowed_app_of(ProcessInfo& processes, uint32_t process_id,
                                                   std::span<const captions::MeetingApp> allowed) {
  if (process_id == 0) return std::nullopt;
  const auto image = process_image_name(processes, process_id);
  if (!image) return std::nullopt;
  const auto app = captions::meeting_app_of_image(*image);
  if (!app || std::find(allowed.begin(), allowed.end(), *app) == allowed.end()) return std::nullopt;
  return app;
}

// The tests that follow the window's own: its process's image names a watched application.
std::optional<MeetingWindow> candidate_of(Desktop& desktop, ProcessInfo& processes, WindowId window,
                                          uint32_t process_id, std::span<const captions::MeetingApp> allowed) {
  const auto app = allowed_app_of(processes, process_id, allowed);
  if (!app) return std::nullopt;
  return MeetingWindow{window_title(desktop, window), window, *app};
}

}  // namespace

std::optional<MeetingWindow> meeting_window_filter(Desktop& desktop, ProcessInfo& processes, WindowId window,
                                                   std::span<const captions::MeetingApp> allowed) {
  // The cheap tests first; the process is opened only for visible windows and the title read only for candidates.
  if (!desktop.is_visible(window) || desktop.is_minimized(window)) return std::nullopt;
  return candidate_of(desktop, processes, window, desktop.window_process_id(window), allowed);
}

std::optional<bool> MeetingProgramLook::running(ProcessInfo& processes,
                                                std::span<const captions::MeetingApp> allowed) {
  const auto ids = processes.process_ids();
  if (!ids) return std::nullopt;
  std::unordered_map<uint32_t, Seen> seen;
  seen.reserve(ids->size());
  bool running = false;
  for (uint32_t id : *ids) {
    auto image = process_image_name(processes, id);
    if (!image) continue;
    auto known = seen_.find(id);
    // Naming an image takes full case mapping: only a new one is named.
    Seen entry = known != seen_.end() && known->second.image == *image
                     ? std::move(known->second)
                     : Seen{*image, captions::meeting_app_of_image(*image)};
    running = running || (entry.app && std::find(allowed.begin(), allowed.end(), *entry.app) != allowed.end());
    seen.emplace(id, std::move(entry));
  }
  seen_ = std::move(seen);
  return running;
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
