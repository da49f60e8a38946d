#include "quv-core/outbox/operations.hpp"

#include <algorithm>
#include <unordered_map>

#include "quv-core/events/event_id.hpp"
#include "quv-core/events/event_json.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"

namespace quv {
namespace {

constexpr log::Logger kUploadLog{"quv_desktop_lib::upload"};

using outbox_sql::kInsertEvent;
using outbox_sql::kMarkUploaded;
using outbox_sql::kPendingBatch;
using outbox_sql::kPendingCount;

constexpr std::string_view kDeleteRejected = "DELETE FROM outbox_events WHERE seq = ?1";
constexpr std::string_view kDeletePendingRow = "DELETE FROM outbox_events WHERE seq = ?1 AND uploaded_at_ms IS NULL";
constexpr std::string_view kSetAside =
    "UPDATE outbox_events SET set_aside_at_ms = ?2\n"
    "WHERE seq = ?1 AND uploaded_at_ms IS NULL AND set_aside_at_ms IS NULL";
constexpr std::string_view kLoneRefusalsOfWaiting =
    "SELECT lone_refusals, lone_refused_at_ms FROM outbox_events\n"
    "WHERE seq = ?1 AND uploaded_at_ms IS NULL AND set_aside_at_ms IS NULL";
constexpr std::string_view kSetLoneRefusals =
    "UPDATE outbox_events SET lone_refusals = ?2, lone_refused_at_ms = ?3 WHERE seq = ?1";
constexpr std::string_view kEndLoneRefusals =
    "UPDATE outbox_events SET lone_refusals = 0, lone_refused_at_ms = NULL\n"
    "WHERE seq = ?1 AND lone_refused_at_ms IS NOT NULL";
constexpr std::string_view kSetAsideCount = "SELECT count(*) FROM outbox_events WHERE set_aside_at_ms IS NOT NULL";
constexpr std::string_view kPruneUploaded =
    "DELETE FROM outbox_events WHERE uploaded_at_ms IS NOT NULL AND uploaded_at_ms < ?1";
constexpr std::string_view kDeletePending = "DELETE FROM outbox_events WHERE uploaded_at_ms IS NULL";
constexpr std::string_view kDeleteAll = "DELETE FROM outbox_events";
constexpr std::string_view kSetOwner =
    "INSERT INTO outbox_meta (key, value) VALUES (?1, ?2)\n"
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

template <class T>
using Outcome = Expected<T, OutboxError>;

Outcome<void> check_owner(OutboxDb& db, std::string_view user) {
  auto owned = outbox_owned_by(db, user);
  if (!owned) return unexpected(std::move(owned).error());
  if (!*owned) return unexpected(OutboxError{NotOwner{}});
  return {};
}

Outcome<int64_t> run(sqlite::Database& connection, std::string_view sql, sqlite::Params params = {}) {
  auto statement = connection.cached(sql);
  if (!statement) return unexpected(sqlite_failure(statement.error()));
  if (auto bound = (*statement)->bind_all(params); !bound) return unexpected(sqlite_failure(bound.error()));
  auto changed = (*statement)->execute();
  if (!changed) return unexpected(sqlite_failure(changed.error()));
  return *changed;
}

// The one number a count query answers.
Outcome<int64_t> count_rows(sqlite::Database& connection, std::string_view sql) {
  auto statement = connection.cached(sql);
  if (!statement) return unexpected(sqlite_failure(statement.error()));
  auto row = (*statement)->step();
  if (!row) return unexpected(sqlite_failure(row.error()));
  if (!*row) return int64_t{0};
  auto count = (*statement)->column_int64(0);
  if (!count) return unexpected(sqlite_failure(count.error()));
  return *count;
}

struct RowRead {
  std::optional<PendingRow> row;
  std::optional<RemovedRow> removed;
};

Outcome<RowRead> read_pending_row(const sqlite::Statement& statement) {
  auto seq = statement.column_int64(0);
  if (!seq) return unexpected(sqlite_failure(seq.error()));
  auto id = statement.column_text(1);
  auto source = statement.column_text_view(2);
  auto started = statement.column_int64(3);
  auto duration = statement.column_int64(4);
  auto data_text = statement.column_text_view(5);
  // Only how the row is sent hangs on it, not the row itself: a count that does not read is none.
  const int64_t lone_refusals = statement.column_int64(6).value_or(0);
  std::string reason;
  if (!id) {
    reason = "id: " + id.error().text();
  } else if (!source) {
    reason = "source: " + source.error().text();
  } else if (!started) {
    reason = "started_at_ms: " + started.error().text();
  } else if (!duration) {
    reason = "duration_ms: " + duration.error().text();
  } else if (!data_text) {
    reason = "data: " + data_text.error().text();
  } else {
    auto data = decode_event_row(*source, *data_text);
    if (data) {
      return RowRead{
          PendingRow{*seq, EventItem{std::move(*id), *started, *duration, std::move(*data)}, lone_refusals}, {}};
    }
    reason = outbox_error_text(data.error());
  }
  return RowRead{{}, RemovedRow{*seq, id ? *id : std::string(), std::move(reason)}};
}

// The removal is best effort: a row that stays is met and removed again by the next read.
void remove_undecodable(sqlite::Database& connection, const std::vector<RemovedRow>& removed) {
  for (const auto& row : removed) {
    const std::string name = row.id.empty() ? "at seq " + std::to_string(row.seq) : row.id;
    auto deleted = run(connection, kDeletePendingRow, {row.seq});
    if (deleted) {
      kUploadLog.warn("pending event {} no longer reads and was removed from the outbox ({})", name, row.reason);
    } else {
      kUploadLog.warn("pending event {} no longer reads and could not be removed ({})", name,
                      outbox_error_text(deleted.error()));
    }
  }
}

}  // namespace

Expected<EventData, OutboxError> decode_event_row(std::string_view source, std::string_view data) {
  if (auto written = read_written_event_data(source, data)) return std::move(*written);
  auto parsed = json::parse(data);
  if (!parsed) return unexpected(OutboxError{std::move(parsed).error()});
  auto event = read_event_record(source, *parsed);
  if (!event) return unexpected(OutboxError{std::move(event).error()});
  return std::move(*event);
}

Expected<std::vector<std::string>, OutboxError> outbox_insert(OutboxDb& db, std::string_view user,
                                                              std::span<const NewEvent> events) {
  for (const auto& event : events) {
    if (auto reason = validate_event(event)) return unexpected(OutboxError{*reason});
  }
  const int64_t now = db.clock->now_ms();
  std::vector<std::string> ids;
  ids.reserve(events.size());
  for (size_t i = 0; i < events.size(); ++i) ids.push_back(new_event_id(db.id_clock, now, db.random));

  auto transaction = db.connection.begin(sqlite::TransactionKind::Immediate);
  if (!transaction) return unexpected(sqlite_failure(transaction.error()));
  if (auto owned = check_owner(db, user); !owned) return unexpected(std::move(owned).error());
  {
    auto statement = db.connection.cached(kInsertEvent);
    if (!statement) return unexpected(sqlite_failure(statement.error()));
    std::string data;
    for (size_t i = 0; i < events.size(); ++i) {
      const NewEvent& event = events[i];
      data.clear();
      const std::string_view source = write_event_data_text(data, event.data);
      if (auto reset = (*statement)->reset(); !reset) return unexpected(sqlite_failure(reset.error()));
      if (auto bound =
              (*statement)->bind_all({ids[i], source, event.started_at_ms, event.duration_ms, data, now});
          !bound) {
        return unexpected(sqlite_failure(bound.error()));
      }
      // An id already present inserts nothing; the id stays in the answer.
      if (auto done = (*statement)->execute(); !done) return unexpected(sqlite_failure(done.error()));
    }
  }
  if (auto committed = transaction->commit(); !committed) return unexpected(sqlite_failure(committed.error()));
  return ids;
}

Expected<PendingBatchRead, OutboxError> outbox_pending_batch(OutboxDb& db, std::string_view user, size_t limit,
                                                             const PendingRowVisitor& take, int64_t after_seq) {
  const auto row_limit = static_cast<int64_t>(std::clamp<size_t>(limit, 1, kMaxPendingBatch));
  PendingBatchRead read;
  {
    auto transaction = db.connection.begin(sqlite::TransactionKind::Deferred);
    if (!transaction) return unexpected(sqlite_failure(transaction.error()));
    if (auto owned = check_owner(db, user); !owned) return unexpected(std::move(owned).error());
    {
      // Given back at the end of this block: a running statement would keep the read transaction from ending.
      auto statement = db.connection.cached(kPendingBatch);
      if (!statement) return unexpected(sqlite_failure(statement.error()));
      if (auto bound = (*statement)->bind_all({row_limit, after_seq}); !bound) {
        return unexpected(sqlite_failure(bound.error()));
      }
      for (;;) {
        auto has_row = (*statement)->step();
        if (!has_row) return unexpected(sqlite_failure(has_row.error()));
        if (!*has_row) break;
        auto row = read_pending_row(**statement);
        if (!row) return unexpected(std::move(row).error());
        if (row->removed) {
          read.removed.push_back(std::move(*row->removed));
          continue;
        }
        if (!take(std::move(*row->row))) break;
        ++read.taken;
      }
    }
    // The read changed nothing; its end is still part of the read.
    if (auto ended = transaction->rollback(); !ended) return unexpected(sqlite_failure(ended.error()));
  }
  if (!read.removed.empty()) remove_undecodable(db.connection, read.removed);
  return read;
}

Expected<std::vector<PendingRow>, OutboxError> outbox_pending_batch(OutboxDb& db, std::string_view user,
                                                                    size_t limit) {
  std::vector<PendingRow> rows;
  rows.reserve(std::clamp<size_t>(limit, 1, kMaxPendingBatch));
  auto read = outbox_pending_batch(db, user, limit, [&rows](PendingRow&& row) {
    rows.push_back(std::move(row));
    return true;
  });
  if (!read) return unexpected(std::move(read).error());
  return rows;
}

namespace {

// The service answers in the order the events were sent, so the row at the result's own place is tried first; the
// ids are indexed only when a result is found elsewhere. `id_of(i)` is the id of the i-th of `count` rows.
template <class IdOf>
std::vector<std::optional<size_t>> match_results_by(size_t count, IdOf id_of,
                                                    std::span<const EventItemResult> results) {
  std::unordered_map<std::string, size_t> row_by_id;
  const auto row_of = [&](size_t place, std::string_view id) -> std::optional<size_t> {
    if (place < count && ascii_iequals(id_of(place), id)) return place;
    if (row_by_id.empty()) {
      row_by_id.reserve(count);
      for (size_t i = 0; i < count; ++i) row_by_id[ascii_lower(id_of(i))] = i;
    }
    const auto found = row_by_id.find(ascii_lower(id));
    if (found == row_by_id.end()) return std::nullopt;
    return found->second;
  };
  std::vector<std::optional<size_t>> matched(results.size());
  std::vector<bool> handled(count);
  for (size_t place = 0; place < results.size(); ++place) {
    if (!results[place].id) continue;
    const auto row = row_of(place, *results[place].id);
    if (!row || handled[*row]) continue;
    handled[*row] = true;
    matched[place] = row;
  }
  return matched;
}

// `rows` is a span of SentRow or PendingRow; `id_of` reads a row's id.
template <class Row, class IdOf>
Expected<MarkOutcome, OutboxError> mark_uploaded(OutboxDb& db, std::span<const Row> rows, IdOf id_of,
                                                 std::span<const EventItemResult> results, int64_t uploaded_at_ms) {
  const auto matched =
      match_results_by(rows.size(), [&](size_t i) -> std::string_view { return id_of(rows[i]); }, results);
  auto transaction = db.connection.begin(sqlite::TransactionKind::Deferred);
  if (!transaction) return unexpected(sqlite_failure(transaction.error()));
  MarkOutcome outcome;
  {
    auto mark = db.connection.cached(kMarkUploaded);
    if (!mark) return unexpected(sqlite_failure(mark.error()));
    auto remove = db.connection.cached(kDeleteRejected);
    if (!remove) return unexpected(sqlite_failure(remove.error()));
    for (size_t place = 0; place < results.size(); ++place) {
      if (!matched[place]) continue;
      const EventItemResult& result = results[place];
      const int64_t seq = rows[*matched[place]].seq;
      sqlite::Statement& statement = result.status == EventResultStatus::Rejected ? **remove : **mark;
      if (auto reset = statement.reset(); !reset) return unexpected(sqlite_failure(reset.error()));
      auto bound = result.status == EventResultStatus::Rejected
                       ? statement.bind_all({seq})
                       : statement.bind_all({uploaded_at_ms, result.seq, seq});
      if (!bound) return unexpected(sqlite_failure(bound.error()));
      if (auto done = statement.execute(); !done) return unexpected(sqlite_failure(done.error()));
      ++(result.status == EventResultStatus::Rejected ? outcome.rejected : outcome.marked);
    }
  }
  // Rows the answer left without a result: as a rule none, so the statement is seldom prepared.
  std::vector<bool> answered(rows.size());
  for (const auto& row : matched) {
    if (row) answered[*row] = true;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (answered[i]) continue;
    if (auto ended = run(db.connection, kEndLoneRefusals, {rows[i].seq}); !ended) {
      return unexpected(std::move(ended).error());
    }
  }
  if (auto committed = transaction->commit(); !committed) return unexpected(sqlite_failure(committed.error()));
  return outcome;
}

}  // namespace

std::vector<std::optional<size_t>> match_results(std::span<const SentRow> rows,
                                                 std::span<const EventItemResult> results) {
  return match_results_by(rows.size(), [&](size_t i) -> std::string_view { return rows[i].id; }, results);
}

Expected<MarkOutcome, OutboxError> outbox_mark_uploaded(OutboxDb& db, std::span<const SentRow> rows,
                                                        std::span<const EventItemResult> results,
                                                        int64_t uploaded_at_ms) {
  return mark_uploaded(db, rows, [](const SentRow& row) -> std::string_view { return row.id; }, results,
                       uploaded_at_ms);
}

Expected<MarkOutcome, OutboxError> outbox_mark_uploaded(OutboxDb& db, std::span<const PendingRow> rows,
                                                        std::span<const EventItemResult> results,
                                                        int64_t uploaded_at_ms) {
  return mark_uploaded(db, rows, [](const PendingRow& row) -> std::string_view { return row.item.id; }, results,
                       uploaded_at_ms);
}

// Byte-for-byte: an owner that differs only in letter case is another account. Read once per connection; claims
// keep it current.
Expected<bool, OutboxError> outbox_owned_by(OutboxDb& db, std::string_view user) {
  if (!db.owner.known) {
    auto owner = outbox_owner(db.connection);
    if (!owner) return unexpected(std::move(owner).error());
    db.owner = KnownOwner{true, std::move(*owner)};
  }
  return db.owner.user && *db.owner.user == user;
}

Expected<int64_t, OutboxError> outbox_drop_pending(OutboxDb& db, std::string_view user, int64_t seq) {
  auto transaction = db.connection.begin(sqlite::TransactionKind::Immediate);
  if (!transaction) return unexpected(sqlite_failure(transaction.error()));
  if (auto owned = check_owner(db, user); !owned) return unexpected(std::move(owned).error());
  auto deleted = run(db.connection, kDeletePendingRow, {seq});
  if (!deleted) return deleted;
  if (auto committed = transaction->commit(); !committed) return unexpected(sqlite_failure(committed.error()));
  return deleted;
}

NextLoneRefusals next_lone_refusals(std::optional<int64_t> rounds, std::optional<int64_t> first_at_ms,
                                    int64_t now_ms) {
  if (!rounds || *rounds < 0 || *rounds > kMaxLoneRefusals) return NextLoneRefusals{LoneRefusals{1, now_ms}, true};
  return NextLoneRefusals{
      LoneRefusals{std::min(*rounds + 1, kMaxLoneRefusals), std::min(first_at_ms.value_or(now_ms), now_ms)}, false};
}

Expected<std::optional<LoneRefusals>, OutboxError> outbox_count_lone_refusal(OutboxDb& db, std::string_view user,
                                                                            int64_t seq, int64_t now_ms) {
  auto transaction = db.connection.begin(sqlite::TransactionKind::Immediate);
  if (!transaction) return unexpected(sqlite_failure(transaction.error()));
  if (auto owned = check_owner(db, user); !owned) return unexpected(std::move(owned).error());
  int64_t rounds = 0;
  std::optional<int64_t> first_at_ms;
  {
    auto statement = db.connection.cached(kLoneRefusalsOfWaiting);
    if (!statement) return unexpected(sqlite_failure(statement.error()));
    if (auto bound = (*statement)->bind_all({seq}); !bound) return unexpected(sqlite_failure(bound.error()));
    auto row = (*statement)->step();
    if (!row) return unexpected(sqlite_failure(row.error()));
    if (!*row) return std::optional<LoneRefusals>{};
    auto stored = (*statement)->column_int64(0);
    if (!stored) return unexpected(sqlite_failure(stored.error()));
    rounds = *stored;
    auto first = (*statement)->column_optional_int64(1);
    if (!first) return unexpected(sqlite_failure(first.error()));
    first_at_ms = *first;
  }  // the statement is given back, and so reset, before the update
  const NextLoneRefusals next = next_lone_refusals(rounds, first_at_ms, now_ms);
  if (auto set = run(db.connection, kSetLoneRefusals, {seq, next.counted.rounds, next.counted.first_at_ms}); !set) {
    return unexpected(std::move(set).error());
  }
  if (auto committed = transaction->commit(); !committed) return unexpected(sqlite_failure(committed.error()));
  if (next.restarted) {
    kUploadLog.warn("pending event at seq {} had a damaged count of lone refusals ({}); counted again from 1", seq,
                    rounds);
  }
  return std::optional<LoneRefusals>{next.counted};
}

Expected<int64_t, OutboxError> outbox_set_aside(OutboxDb& db, std::string_view user, int64_t seq, int64_t now_ms) {
  auto transaction = db.connection.begin(sqlite::TransactionKind::Immediate);
  if (!transaction) return unexpected(sqlite_failure(transaction.error()));
  if (auto owned = check_owner(db, user); !owned) return unexpected(std::move(owned).error());
  auto changed = run(db.connection, kSetAside, {seq, now_ms});
  if (!changed) return changed;
  if (auto committed = transaction->commit(); !committed) return unexpected(sqlite_failure(committed.error()));
  return changed;
}

Expected<int64_t, OutboxError> outbox_set_aside_count(OutboxDb& db) {
  return count_rows(db.connection, kSetAsideCount);
}

Expected<int64_t, OutboxError> outbox_prune_uploaded(OutboxDb& db, int64_t cutoff_ms) {
  return run(db.connection, kPruneUploaded, {cutoff_ms});
}

int64_t outbox_prune_cutoff(int64_t now_ms) { return std::max<int64_t>(now_ms, 0) - kUploadedRetentionMs; }

Expected<ClaimOutcome, OutboxError> outbox_claim(OutboxDb& db, std::string_view user) {
  // Read again below; until this claim has committed, what the connection knew may not hold.
  db.owner = KnownOwner{};
  auto transaction = db.connection.begin(sqlite::TransactionKind::Immediate);
  if (!transaction) return unexpected(sqlite_failure(transaction.error()));
  auto owner = outbox_owner(db.connection);
  if (!owner) return unexpected(std::move(owner).error());
  if (*owner && **owner == user) {
    if (auto ended = transaction->rollback(); !ended) return unexpected(sqlite_failure(ended.error()));
    db.owner = KnownOwner{true, std::move(*owner)};
    return ClaimOutcome{};
  }
  auto pending = run(db.connection, kDeletePending);
  if (!pending) return unexpected(std::move(pending).error());
  // Only uploaded rows are left after the first delete.
  auto uploaded = run(db.connection, kDeleteAll);
  if (!uploaded) return unexpected(std::move(uploaded).error());
  if (auto set = run(db.connection, kSetOwner, {"owner", user}); !set) return unexpected(std::move(set).error());
  if (auto committed = transaction->commit(); !committed) return unexpected(sqlite_failure(committed.error()));
  db.owner = KnownOwner{true, std::string(user)};
  return ClaimOutcome{true, *pending, *uploaded};
}

Expected<int64_t, OutboxError> outbox_pending_count(OutboxDb& db) {
  return count_rows(db.connection, kPendingCount);
}

}  // namespace quv
