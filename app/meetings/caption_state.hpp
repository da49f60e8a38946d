// The caption thread's call state: the call it follows, how it found and lost captions, and the caption tracker.
// Owned by the caption thread alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/platform/desktop.hpp"
#include "quv-core/captions/assembly.hpp"

namespace quv::app {

enum class CaptionsGone : uint8_t { ByYou = 0, ByApp = 1 };

// "by_you", "by_app".
std::string_view captions_gone_text(CaptionsGone gone);

struct CurrentCall {
  std::optional<std::string> title;
  WindowId window = 0;                                    // the window whose tree is read
  captions::MeetingApp app = captions::MeetingApp::Teams;  // never Live Captions
};

struct CaptionThreadState {
  std::optional<int64_t> last_press_ms;  // the thread's own last press, or its last start of Live Captions
  captions::CaptionTracker tracker;      // with `origin`: where the captions of the last reading came from
  std::optional<CurrentCall> call;
  uint64_t call_number = 0;  // calls found since the start or the last sign-out
  int64_t next_scan_ms = 0;  // no window scan before this while no call is followed
  uint32_t misses = 0;       // ticks in a row on which the followed call failed its check
  bool ignored = false;
  bool live_captions_open = false;  // kept until the next fallback search or a sign-out
  std::optional<CaptionsGone> gone;

  const std::optional<captions::CaptionOrigin>& origin() const { return tracker.origin; }
};

// The end of a call: the call and its press, misses, ignore and gone reason are forgotten, the tracked lines too
// when an origin is set, and the next tick scans at once. The call number, the slot counter and whether Live
// Captions was open stay.
void caption_tracker_clear(CaptionThreadState& state, int64_t now_ms);

}  // namespace quv::app
