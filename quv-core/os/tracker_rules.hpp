// The rules of the tick's blocks: what each reads from the sources and how it turns the readings into away, window,
// call and place spans. The tick (tracker_tick.hpp) decides when a block runs; these decide what it makes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quv-core/events/event.hpp"
#include "quv-core/os/sources.hpp"
#include "quv-core/os/tracker_tick.hpp"

namespace quv {

// Sleep interval, session, idle, foreground window, away and window spans, then the lock and sleep flush.
void run_window_block(TrackerState& state, TrackerSources& sources, int64_t now_ms, TickResult& result);
// Microphone and camera use.
void run_call_block(TrackerState& state, TrackerSources& sources, int64_t now_ms, TickResult& result);
// Wi-Fi reading and places.
void run_place_block(TrackerState& state, TrackerSources& sources, int64_t now_ms, TickResult& result);

// The away rules for one window block: `status` none when the session or the idle time could not be read,
// `last_input_ms` none when the idle time is unknown.
void apply_away_rules(AwayTrack& away, std::optional<AfkStatus> status, std::optional<int64_t> last_input_ms,
                      int64_t now_ms, std::vector<NewEvent>& out);

// Appends the piece [start, end) with `data`; nothing when it would not have a positive length.
void emit_piece(std::vector<NewEvent>& out, int64_t start, int64_t end, EventData data);

}  // namespace quv
