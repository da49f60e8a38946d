// The meeting status the meeting window shows: built from the caption thread's call state, kept in a slot where
// "meeting_state" reads it, and pushed to the meeting window as "meeting://state".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/meetings/caption_state.hpp"
#include "app/tracking/emitter.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sync/mutex.hpp"

namespace quv::app {

inline constexpr std::string_view kMeetingWindowLabel = "meeting";
inline constexpr std::string_view kMeetingStateEvent = "meeting://state";
inline constexpr std::string_view kMeetingSnapshotEvent = "meeting://snapshot";
inline constexpr std::string_view kMeetingUploadEvent = "meeting://upload";

struct MeetingStatus {
  uint64_t call = 0;
  bool in_call = false;
  std::optional<captions::MeetingApp> app;
  std::optional<std::string> title;
  bool captions = false;
  std::optional<captions::CaptionOrigin> origin;
  std::optional<CaptionsGone> gone;
  bool ignored = false;
  bool offer = false;
  bool live_captions_open = false;
  bool operator==(const MeetingStatus&) const = default;
};

// None until the caption thread first publishes; never emptied afterwards.
using MeetingStatusSlot = sync::Mutex<std::optional<MeetingStatus>>;

MeetingStatus build_meeting_status(const CaptionThreadState& state, bool capture_on);

// {"call","in_call","app","title","captions","origin","gone","ignored","offer","live_captions_open"}
void write_meeting_status(json::Writer& writer, const MeetingStatus& status);
std::string meeting_status_json(const MeetingStatus& status);

// Builds the status, stores it in the slot (left as it was when its lock is poisoned) and emits it to the meeting
// window. Failures of the emission are dropped: the next publish carries the then current status.
void emit_meeting_state(MeetingStatusSlot& slot, EventEmitter& meeting_window, const CaptionThreadState& state,
                        bool capture_on);

}  // namespace quv::app
