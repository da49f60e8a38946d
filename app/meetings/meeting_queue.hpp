// Meeting operations: the writes the interface hands back (meeting records, caption lines, marks, notes), read from
// the command's argument, checked, and stored for the store's owner; then the meeting upload is woken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/meetings/meeting_state.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"

namespace quv::app {

struct LineIn {
  std::string id;
  std::string body;
  bool operator==(const LineIn&) const = default;
};

struct MeetingOp {
  enum class Kind { Meeting, Lines, Mark, Note };
  Kind kind = Kind::Meeting;
  std::string meeting_id;
  std::string mark_id;             // Mark
  std::optional<std::string> body;  // Meeting and Note always; Mark when not withdrawn
  std::vector<LineIn> lines;       // Lines
  bool operator==(const MeetingOp&) const = default;
};

// The argument "op": tagged by "kind" ("meeting", "lines", "mark", "note"; letter case included); fields outside
// the kind's list are ignored; a mark's body may be missing or null. The error names what was expected where.
Expected<MeetingOp, std::string> read_meeting_op(const json::Value& value);

// 36 bytes, "-" at 8, 13, 18 and 23 and ASCII hexadecimal digits elsewhere.
bool validate_uuid_text(std::string_view text);
// One JSON object, white space around it allowed, nested at most 128 deep.
bool validate_json_object(std::string_view text);

// What a page may queue: each body at most 256 KiB (the interface's longest, a note of 10,000 characters, is below
// 64 KiB even with every character escaped), and nothing more once the store is full (MeetingState's
// store_limit_bytes): a write is then refused as "outbox_unavailable" and logged once, until deliveries make room;
// what is already queued is kept.
inline constexpr size_t kMaxMeetingBodyBytes = 262'144;

inline constexpr std::string_view kSignedOut = "signed_out";
inline constexpr std::string_view kInvalid = "invalid";
inline constexpr std::string_view kOutboxUnavailable = "outbox_unavailable";

// Stores the operation for the signed-in user, who must own the store, in one transaction, and wakes the upload:
// the number of the user's operations now waiting (0 when the count fails), or "signed_out", "invalid" or
// "outbox_unavailable"; a refused operation writes nothing and wakes nobody.
Expected<uint64_t, std::string_view> meeting_queue(MeetingState& state, const MeetingOp& op);

}  // namespace quv::app
