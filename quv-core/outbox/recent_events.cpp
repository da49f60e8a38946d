#include "quv-core/outbox/recent_events.hpp"

#include <algorithm>

#include "quv-core/events/event_json.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/time/time.hpp"

namespace quv {
namespace {

constexpr std::string_view kRecentEvents =
    "SELECT source, started_at_ms, duration_ms, data, uploaded_at_ms FROM outbox_events\n"
    "WHERE EXISTS (SELECT 1 FROM outbox_meta WHERE key = ?2 AND value = ?3)\n"
    "ORDER BY seq DESC LIMIT ?1";

}  // namespace

size_t recent_events_limit(std::optional<uint64_t> requested) {
  if (!requested) return kRecentEventsDefaultLimit;
  return static_cast<size_t>(std::min<uint64_t>(*requested, kRecentEventsMaxLimit));
}

Expected<std::vector<RecentEvent>, OutboxError> outbox_recent_events(OutboxDb& db, std::string_view user,
                                                                     size_t limit) {
  auto lease = db.connection.cached(kRecentEvents);
  if (!lease) return unexpected(sqlite_failure(lease.error()));
  sqlite::Statement& statement = **lease;
  const auto row_limit = static_cast<int64_t>(std::min(limit, kRecentEventsMaxLimit));
  if (auto bound = statement.bind_all({row_limit, "owner", user}); !bound) {
    return unexpected(sqlite_failure(bound.error()));
  }
  std::vector<RecentEvent> events;
  for (;;) {
    auto has_row = statement.step();
    if (!has_row) return unexpected(sqlite_failure(has_row.error()));
    if (!*has_row) break;
    auto source = statement.column_text(0);
    if (!source) return unexpected(sqlite_failure(source.error()));
    auto started = statement.column_int64(1);
    if (!started) return unexpected(sqlite_failure(started.error()));
    auto duration = statement.column_int64(2);
    if (!duration) return unexpected(sqlite_failure(duration.error()));
    auto data_text = statement.column_text(3);
    if (!data_text) return unexpected(sqlite_failure(data_text.error()));
    auto data = decode_event_row(*source, *data_text);
    if (!data) return unexpected(std::move(data).error());
    events.push_back(RecentEvent{*started, *duration, std::move(*data), !statement.column_is_null(4)});
  }
  return events;
}

Expected<std::vector<RecentEvent>, std::string> recent_events(const Outbox& outbox,
                                                              const std::optional<std::string>& signed_in_user,
                                                              std::optional<uint64_t> requested_limit) {
  const size_t limit = recent_events_limit(requested_limit);
  if (!signed_in_user) return std::vector<RecentEvent>{};
  auto events = outbox.with([&](OutboxDb& db) { return outbox_recent_events(db, *signed_in_user, limit); });
  if (!events || !*events) return unexpected(std::string("outbox_unavailable"));
  return std::move(**events);
}

std::string write_recent_events_json(std::span<const RecentEvent> events) {
  std::string out;
  json::Writer writer(out);
  writer.begin_array();
  for (const auto& event : events) {
    writer.begin_object()
        .key("source").string(event_kind_name(event.data))
        .key("started_at").string(format_rfc3339_ms(event.started_at_ms))
        .key("duration_ms").integer(event.duration_ms)
        .key("data");
    write_event_data_sorted(writer, event.data);
    writer.key("uploaded").boolean(event.uploaded).end_object();
  }
  writer.end_array();
  return out;
}

}  // namespace quv
