// The newest events of the signed-in account, pending or uploaded, as the interface's "recent_events" command lists
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/events/event.hpp"
#include "quv-core/outbox/outbox.hpp"

namespace quv {

inline constexpr size_t kRecentEventsDefaultLimit = 50;
inline constexpr size_t kRecentEventsMaxLimit = 500;

struct RecentEvent {
  int64_t started_at_ms = 0;
  int64_t duration_ms = 0;
  EventData data;  // its kind name is the entry's "source"
  bool uploaded = false;
  bool operator==(const RecentEvent&) const = default;
};

// 50 when absent, at most 500.
size_t recent_events_limit(std::optional<uint64_t> requested);

// Up to `limit` events, newest first, when `user` owns the outbox; none otherwise. A row that does not decode fails
// the whole read: no partial list.
Expected<std::vector<RecentEvent>, OutboxError> outbox_recent_events(OutboxDb& db, std::string_view user,
                                                                     size_t limit);

// The command's body: signed out gives no events without touching the outbox; a poisoned lock, a database error or
// an undecodable row give the code "outbox_unavailable".
Expected<std::vector<RecentEvent>, std::string> recent_events(const Outbox& outbox,
                                                              const std::optional<std::string>& signed_in_user,
                                                              std::optional<uint64_t> requested_limit);

// The answer as a JSON array of {"source", "started_at", "duration_ms", "data", "uploaded"}, "data" in its stored
// form.
std::string write_recent_events_json(std::span<const RecentEvent> events);

}  // namespace quv
