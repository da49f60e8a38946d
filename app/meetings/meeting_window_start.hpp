// When the hidden meeting window gets its page. Both pages load in the one web process, so the meeting page, loaded
// beside the main window's, held back the main window's first screen by the time its own script took; it now loads
// once the main window's page has had its answers and gone quiet. A call followed before then loads it at once, so
// that the call's captions reach it; and the main page's time is bounded: the window comes at the latest
// `kMeetingWindowLatestMs` after the start.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "framework/handle.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

// How long the main window's page must send no command, after its first call to the service, to count as shown.
inline constexpr int64_t kMainQuietMs = 1'000;
inline constexpr int64_t kMeetingWindowLatestMs = 20'000;

class MeetingWindowStart {
 public:
  explicit MeetingWindowStart(int64_t started_ms) : started_ms_(started_ms) {}

  // Every command a page sends, with the monotonic time in milliseconds.
  void note_command(std::string_view label, std::string_view command, int64_t now_ms);
  void note_call_followed();
  // Whether the meeting window's page may load now.
  bool due(int64_t now_ms) const;

 private:
  mutable std::mutex mutex_;
  int64_t started_ms_;
  std::optional<int64_t> main_last_command_ms_;  // once the main page has called the service
  bool call_followed_ = false;
};

// The monotonic clock in milliseconds, as `MeetingWindowStart` reads it.
int64_t monotonic_ms();

// Creates the meeting window (`meeting_window_create`) once `start` says it is due, or once the caption thread
// publishes a followed call; at once without a `start`.
void create_meeting_window_when_due(const fw::AppHandle& app, sync::Runtime& runtime,
                                    std::shared_ptr<MeetingWindowStart> start);

}  // namespace quv::app
