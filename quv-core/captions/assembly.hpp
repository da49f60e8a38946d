// Caption line assembly: between two readings a caption that is still being spoken grows or is corrected, older
// lines scroll away and new ones appear below. Each line gets a slot that it keeps while it continues, so the
// interface can update it in place; each reading becomes a snapshot of slotted entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/captions/recognition.hpp"
#include "quv-core/json/json.hpp"

namespace quv::captions {

enum class CaptionOrigin : uint8_t { App = 0, LiveCaptions = 1 };

// "app", "live_captions".
std::string_view caption_origin_text(CaptionOrigin origin);

struct TrackedCaption {
  std::optional<std::string> speaker;
  std::string text;
  uint64_t slot = 0;
  bool operator==(const TrackedCaption&) const = default;
};

// The lines of the last reading and the running slot counter (the last number handed out; never reset, so slot
// numbers keep rising across calls and origins).
struct CaptionTracker {
  std::vector<TrackedCaption> tracked;
  uint64_t slot_counter = 0;
  std::optional<CaptionOrigin> origin;

  // Forgets the lines and the origin; the counter stays.
  void forget() {
    tracked.clear();
    origin.reset();
  }
};

struct CaptionEntry {
  std::optional<std::string> speaker;
  std::string text;
  std::string slot;  // "w" and the slot number
  bool operator==(const CaptionEntry&) const = default;
};

struct MeetingSnapshot {
  uint64_t call = 0;
  int64_t at = 0;
  CaptionOrigin origin = CaptionOrigin::App;
  std::vector<CaptionEntry> entries;
  bool operator==(const MeetingSnapshot&) const = default;
};

// How well a new line continues a remembered one; None when it does not. Lines of different speakers never match.
enum class LineMatch : uint8_t { None = 0, HalfPrefix = 1, LongPrefix = 2, Continues = 3, Equal = 4 };
LineMatch line_match(const TrackedCaption& tracked, const CaptionLine& line);

// Gives every line of a reading its slot and remembers the lines. A change of origin forgets every remembered line.
// Each line takes the slot of a remembered line it continues, searched from just after the last line matched (what
// lies before has scrolled away); when several remembered lines continue it, the closest match wins (an equal
// text before a longer one, a longer one before a mere shared beginning), so a line that scrolled out is never
// taken over by a later line that only looks like it. A line that continues none gets the next slot number.
MeetingSnapshot caption_tracker_update(CaptionTracker& tracker, uint64_t call, int64_t at_ms, CaptionOrigin origin,
                                       std::vector<CaptionLine> lines);

// {"call","at","origin","entries":[{"speaker","text","slot"}]}
void write_meeting_snapshot(json::Writer& writer, const MeetingSnapshot& snapshot);
std::string meeting_snapshot_json(const MeetingSnapshot& snapshot);

}  // namespace quv::captions
