#include "quv-core/captions/assembly.hpp"

#include "quv-core/text/text.hpp"

namespace quv::captions {

namespace {

struct PrefixCount {
  size_t common = 0;     // leading characters equal in both
  size_t shorter = 0;    // characters of the shorter text
  bool whole = false;    // the shorter text is a prefix of the longer (equal texts included)
};

// Counts in characters (scalar values), in place.
PrefixCount count_prefix(std::string_view a, std::string_view b) {
  PrefixCount count;
  size_t i = 0, j = 0;
  bool diverged = false;
  size_t a_chars = 0, b_chars = 0;
  while (i < a.size() || j < b.size()) {
    const bool a_left = i < a.size(), b_left = j < b.size();
    const char32_t ca = a_left ? next_code_point(a, i) : 0;
    const char32_t cb = b_left ? next_code_point(b, j) : 0;
    a_chars += a_left;
    b_chars += b_left;
    if (!diverged && a_left && b_left && ca == cb) {
      ++count.common;
    } else {
      diverged = true;
    }
  }
  count.shorter = std::min(a_chars, b_chars);
  count.whole = count.common == count.shorter;
  return count;
}

}  // namespace

std::string_view caption_origin_text(CaptionOrigin origin) {
  return origin == CaptionOrigin::App ? "app" : "live_captions";
}

LineMatch line_match(const TrackedCaption& tracked, const CaptionLine& line) {
  if (tracked.speaker != line.speaker) return LineMatch::None;
  if (tracked.text == line.text) return LineMatch::Equal;
  const PrefixCount count = count_prefix(tracked.text, line.text);
  if (count.whole) return LineMatch::Continues;  // grown, or cut back
  if (count.common > 7) return LineMatch::LongPrefix;
  if (count.common >= 1 && count.common * 2 >= count.shorter) return LineMatch::HalfPrefix;
  return LineMatch::None;
}

MeetingSnapshot caption_tracker_update(CaptionTracker& tracker, uint64_t call, int64_t at_ms, CaptionOrigin origin,
                                       std::vector<CaptionLine> lines) {
  if (tracker.origin != origin) {
    tracker.tracked.clear();
    tracker.origin = origin;
  }
  MeetingSnapshot snapshot{call, at_ms, origin, {}};
  snapshot.entries.reserve(lines.size());
  std::vector<TrackedCaption> next;
  next.reserve(lines.size());
  size_t cursor = 0;
  for (CaptionLine& line : lines) {
    std::optional<size_t> best;
    LineMatch best_match = LineMatch::None;
    for (size_t i = cursor; i < tracker.tracked.size() && best_match != LineMatch::Equal; ++i) {
      const LineMatch match = line_match(tracker.tracked[i], line);
      if (match > best_match) {
        best_match = match;
        best = i;
      }
    }
    uint64_t slot = 0;
    if (best) {
      slot = tracker.tracked[*best].slot;
      cursor = *best + 1;
    } else {
      slot = ++tracker.slot_counter;
    }
    // Appended, not `"w" + std::to_string(slot)`, which GCC 12 at -O3 takes for an overlapping copy (a false alarm).
    snapshot.entries.push_back(CaptionEntry{line.speaker, line.text, std::string("w").append(std::to_string(slot))});
    next.push_back(TrackedCaption{std::move(line.speaker), std::move(line.text), slot});
  }
  tracker.tracked = std::move(next);
  return snapshot;
}

void write_meeting_snapshot(json::Writer& writer, const MeetingSnapshot& snapshot) {
  writer.begin_object()
      .key("call").unsigned_integer(snapshot.call)
      .key("at").integer(snapshot.at)
      .key("origin").string(caption_origin_text(snapshot.origin))
      .key("entries").begin_array();
  for (const CaptionEntry& entry : snapshot.entries) {
    writer.begin_object()
        .key("speaker").optional_string(entry.speaker)
        .key("text").string(entry.text)
        .key("slot").string(entry.slot)
        .end_object();
  }
  writer.end_array().end_object();
}

std::string meeting_snapshot_json(const MeetingSnapshot& snapshot) {
  std::string out;
  out.reserve(128);
  json::Writer writer(out);
  write_meeting_snapshot(writer, snapshot);
  return out;
}

}  // namespace quv::captions
