// Every operation on the event outbox. Each runs on the `OutboxDb` while its caller holds the outbox lock, takes
// no lock itself, and ends its transaction before it returns. Values are always bound as parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/events/event.hpp"
#include "quv-core/outbox/outbox.hpp"

namespace quv {

inline constexpr size_t kMaxPendingBatch = 500;
inline constexpr int64_t kUploadedRetentionMs = 86'400'000;

// The statements the benchmarks' raw-SQLite reference runs as well, so that both sides run the same queries.
namespace outbox_sql {
inline constexpr std::string_view kInsertEvent =
    "INSERT INTO outbox_events (id, source, started_at_ms, duration_ms, data, created_at_ms)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (id) DO NOTHING";
inline constexpr std::string_view kPendingBatch =
    "SELECT seq, id, source, started_at_ms, duration_ms, data, lone_refusals FROM outbox_events\n"
    "WHERE uploaded_at_ms IS NULL AND set_aside_at_ms IS NULL AND seq > ?2 ORDER BY seq LIMIT ?1";
inline constexpr std::string_view kMarkUploaded =
    "UPDATE outbox_events SET uploaded_at_ms = ?1, server_seq = ?2\n"
    "WHERE seq = ?3 AND uploaded_at_ms IS NULL";
// Set-aside rows wait for nothing. The conditions are those of the index of waiting rows, which alone answers it.
inline constexpr std::string_view kPendingCount =
    "SELECT count(*) FROM outbox_events WHERE uploaded_at_ms IS NULL AND set_aside_at_ms IS NULL";
}  // namespace outbox_sql

// Stores the events for `user`, who must own the outbox, and returns their new ids in list order. All or nothing:
// the first invalid event refuses the whole list before anything is stored or named.
Expected<std::vector<std::string>, OutboxError> outbox_insert(OutboxDb& db, std::string_view user,
                                                              std::span<const NewEvent> events);

struct PendingRow {
  int64_t seq = 0;
  EventItem item;
  // How often the row was refused alone as too large (413) in a row, as the outbox counts it.
  int64_t lone_refusals = 0;
  bool operator==(const PendingRow&) const = default;
};

// A pending row that no longer decodes. It can never be uploaded, so the batch read removes it (with a warning
// naming its id) instead of letting it stall every later upload.
struct RemovedRow {
  int64_t seq = 0;
  std::string id;
  std::string reason;
};

struct PendingBatchRead {
  size_t taken = 0;
  std::vector<RemovedRow> removed;
};

// Offered each decoded row in increasing `seq`; answers whether it takes the row. The first refusal ends the read
// before that row, so a caller can stop at a size limit.
using PendingRowVisitor = std::function<bool(PendingRow&& row)>;

// Reads up to `limit` pending rows of `user`'s outbox (the limit is clamped to 1..500) whose `seq` is above
// `after_seq`, in one read transaction. NotOwner when the outbox has no owner or another one.
Expected<PendingBatchRead, OutboxError> outbox_pending_batch(OutboxDb& db, std::string_view user, size_t limit,
                                                             const PendingRowVisitor& take,
                                                             int64_t after_seq = std::numeric_limits<int64_t>::min());
// The same, taking every row.
Expected<std::vector<PendingRow>, OutboxError> outbox_pending_batch(OutboxDb& db, std::string_view user,
                                                                    size_t limit);

// What the service answered for one event of a batch.
enum class EventResultStatus { Created, Duplicate, Rejected };
enum class RejectReason { Invalid, IdConflict, InFuture, TooOld, Unknown };

struct EventItemResult {
  EventResultStatus status = EventResultStatus::Created;
  std::optional<std::string> id;  // a rejected result may come without one
  std::string seq;                // the service's sequence text, for created and duplicate
  RejectReason error = RejectReason::Unknown;
};

// The rows of a sent batch, known by id and `seq`.
struct SentRow {
  int64_t seq = 0;
  std::string id;
};

struct MarkOutcome {
  int64_t marked = 0;    // created and duplicate results applied, also to rows already marked
  int64_t rejected = 0;  // rows deleted for rejected results
  bool operator==(const MarkOutcome&) const = default;
};

// The row of `rows` each result is for, by the result's place: matched by id without regard to letter case; none
// for a result without id or matching row, and for a row an earlier result already handled.
std::vector<std::optional<size_t>> match_results(std::span<const SentRow> rows,
                                                 std::span<const EventItemResult> results);

// Applies the service's results, paired with the rows by match_results, in one transaction. A row left without a
// result stays pending, and its count of lone refusals ends: the service took the batch it was in.
Expected<MarkOutcome, OutboxError> outbox_mark_uploaded(OutboxDb& db, std::span<const SentRow> rows,
                                                        std::span<const EventItemResult> results,
                                                        int64_t uploaded_at_ms);
Expected<MarkOutcome, OutboxError> outbox_mark_uploaded(OutboxDb& db, std::span<const PendingRow> rows,
                                                        std::span<const EventItemResult> results,
                                                        int64_t uploaded_at_ms);

// Whether `user` owns the outbox, as this connection last read or claimed it.
Expected<bool, OutboxError> outbox_owned_by(OutboxDb& db, std::string_view user);

// Deletes the one pending row that was sent alone and refused as too large, addressed by its `seq`, after checking
// again that `user` owns the outbox: between the read and the answer the outbox may have been claimed by another
// account or have gained other rows. Returns the rows deleted, 0 or 1.
Expected<int64_t, OutboxError> outbox_drop_pending(OutboxDb& db, std::string_view user, int64_t seq);

// How often a write was refused alone as too large (413), and when first, as its store keeps them.
struct LoneRefusals {
  int64_t rounds = 0;
  int64_t first_at_ms = 0;  // wall clock
  bool operator==(const LoneRefusals&) const = default;
};

// A count of lone refusals above this, or below 0, is a damaged store's: no program of ours counts that far, as a
// write is set aside after a handful of refusals. Counting stops at the bound, so a count read within it can always
// be counted once more.
inline constexpr int64_t kMaxLoneRefusals = 1'000'000;

// What one more lone refusal at `now_ms` makes of the count a store holds (none when it is not a whole number) and
// of its first refusal's time. A first refusal later than `now_ms` (the clock was set back) starts the span again at
// `now_ms`. A damaged count starts again from `now_ms`, `restarted` saying so: it must neither stop the counting
// nor put the setting aside off for good.
struct NextLoneRefusals {
  LoneRefusals counted;
  bool restarted = false;
  bool operator==(const NextLoneRefusals&) const = default;
};
NextLoneRefusals next_lone_refusals(std::optional<int64_t> rounds, std::optional<int64_t> first_at_ms, int64_t now_ms);

// Counts one more refusal of the waiting row `seq`, sent alone, at `now_ms` (see next_lone_refusals), after checking
// again that `user` owns the outbox; the count so far, none when the row no longer waits. A damaged count is started
// again with a warning. A 200 answer that leaves the row without a result ends the count (outbox_mark_uploaded).
Expected<std::optional<LoneRefusals>, OutboxError> outbox_count_lone_refusal(OutboxDb& db, std::string_view user,
                                                                            int64_t seq, int64_t now_ms);

// Sets the pending row `seq` aside, after checking again that `user` owns the outbox: it stays in the outbox but is
// no longer read for upload nor counted as pending. Returns the rows changed, 0 or 1.
Expected<int64_t, OutboxError> outbox_set_aside(OutboxDb& db, std::string_view user, int64_t seq, int64_t now_ms);
// How many rows are set aside.
Expected<int64_t, OutboxError> outbox_set_aside_count(OutboxDb& db);

// Deletes uploaded rows whose upload time is below `cutoff_ms`; pending rows are never pruned.
Expected<int64_t, OutboxError> outbox_prune_uploaded(OutboxDb& db, int64_t cutoff_ms);
// The cutoff of a prune at `now_ms`: a day earlier, with a clock before 1970 counted as 0.
int64_t outbox_prune_cutoff(int64_t now_ms);

struct ClaimOutcome {
  bool changed = false;  // false: the outbox already belonged to the account, nothing was touched
  int64_t pending_deleted = 0;
  int64_t uploaded_deleted = 0;
  bool operator==(const ClaimOutcome&) const = default;
};

// Makes `user` the owner. Another owner's rows (or, before the first claim, any rows) are deleted first, so one
// account's events never reach another account.
Expected<ClaimOutcome, OutboxError> outbox_claim(OutboxDb& db, std::string_view user);

Expected<int64_t, OutboxError> outbox_pending_count(OutboxDb& db);

// Rebuilds a stored row's data from its source and data columns; Json when either does not read.
Expected<EventData, OutboxError> decode_event_row(std::string_view source, std::string_view data);

}  // namespace quv
