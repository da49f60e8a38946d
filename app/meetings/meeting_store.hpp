// The meeting store "meetings.sqlite3": the meeting operations (meeting records, caption lines, marks and notes) that
// the interface queued and the meeting upload has not yet delivered, for the one account that owns the store. One
// connection under one lock, shared by meeting_queue, the meeting upload and the owner claim; a holder left by an
// exception poisons the lock, and later holders then leave the store alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quv-core/expected/expected.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/sqlite/sqlite.hpp"
#include "quv-core/sync/mutex.hpp"

namespace quv::app {

inline constexpr std::string_view kMeetingStoreFileName = "meetings.sqlite3";
inline constexpr int64_t kMeetingStoreVersion = 3;
inline constexpr int kMeetingStoreBusyTimeoutMs = 5'000;

// Migration i brings a file from version i to i + 1.
extern const std::string_view kMeetingStoreMigrations[3];

struct MeetingStoreError {
  enum class Kind { Sql, SchemaTooNew, NotOwner, Invalid };
  Kind kind = Kind::Sql;
  sqlite::Error sql;             // Sql
  std::string_view invalid;      // Invalid: "a line", "a mark" or "a meeting write"

  static MeetingStoreError from(sqlite::Error error) { return {Kind::Sql, std::move(error), {}}; }
  static MeetingStoreError schema_too_new() { return {Kind::SchemaTooNew, {}, {}}; }
  static MeetingStoreError not_owner() { return {Kind::NotOwner, {}, {}}; }
  static MeetingStoreError refused(std::string_view what) { return {Kind::Invalid, {}, what}; }

  // "meeting outbox: " and SQLite's text; "meeting outbox: made by a newer QUV"; "meeting outbox: another
  // account's"; "meeting outbox: " and what was refused.
  std::string text() const;
};

template <class T>
using MeetingStoreResult = Expected<T, MeetingStoreError>;

using MeetingStoreLock = sync::Mutex<sqlite::Database>;
using MeetingStore = std::shared_ptr<MeetingStoreLock>;

// Synchronous NORMAL, a 5,000 ms busy timeout, and the schema brought to the current version in one write
// transaction; a file of a newer version is left exactly as it is, and so is one whose version lies below 0 (which
// no program of ours writes), refused as an unknown version.
MeetingStoreResult<sqlite::Database> meeting_store_open(sqlite::Database connection);

// The data directory's "meetings.sqlite3" (directory and file made when missing), in write-ahead logging and
// brought to its schema: the set-up's meeting store. Any failure is the store's error.
MeetingStoreResult<MeetingStore> open_meeting_store(const std::filesystem::path& data_dir);

sqlite::Status meeting_store_set_synchronous(sqlite::Database& connection);

// The owner's user id; none before the first claim.
MeetingStoreResult<std::optional<std::string>> meeting_store_owner(sqlite::Database& connection);
// NotOwner unless the store's owner is byte for byte `user`.
MeetingStoreResult<void> meeting_store_check_owner(sqlite::Database& connection, std::string_view user);

struct MeetingOpRow {
  int64_t seq = 0;
  std::string meeting_id;
  std::string kind;  // "meeting", "line", "mark", "note"
  std::string key;
  std::optional<std::string> body;
  // How often the row was refused alone as too large (413) in a row, as the store counts it; 0 also for a count
  // that is not a whole number.
  int64_t lone_refusals = 0;
  bool operator==(const MeetingOpRow&) const = default;
};

// The first waiting write wins for a line; meeting records, marks and notes replace their body and keep their place.
MeetingStoreResult<int64_t> meeting_ops_insert_line(sqlite::Database& connection, std::string_view owner,
                                                    std::string_view meeting_id, std::string_view line_id_lower,
                                                    std::string_view body);
MeetingStoreResult<int64_t> meeting_ops_upsert(sqlite::Database& connection, std::string_view owner,
                                               std::string_view meeting_id, std::string_view kind,
                                               std::string_view key, const std::optional<std::string>& body);
// The owner's rows that wait to be sent; set-aside rows wait for nothing and are counted apart.
MeetingStoreResult<uint64_t> meeting_ops_count(sqlite::Database& connection, std::string_view owner);
MeetingStoreResult<uint64_t> meeting_ops_set_aside_count(sqlite::Database& connection, std::string_view owner);
// Sets the row aside while it still holds the body that was sent: it stays in the store but is no longer read for
// upload. A new body for its meeting record, mark or note brings it back.
MeetingStoreResult<int64_t> meeting_ops_set_aside(sqlite::Database& connection, int64_t seq, std::string_view owner,
                                                  const std::optional<std::string>& sent_body, int64_t now_ms);
// Counts one more refusal of the row, sent alone as too large, at `now_ms`, while it still holds the body that was
// sent and is not set aside; the count so far, none otherwise. A new body starts the count again.
MeetingStoreResult<std::optional<LoneRefusals>> meeting_ops_count_lone_refusal(sqlite::Database& connection,
                                                                               int64_t seq, std::string_view owner,
                                                                               const std::optional<std::string>& sent_body,
                                                                               int64_t now_ms);
// The owner's oldest rows that are not set aside, at most `limit`, in queue order.
MeetingStoreResult<std::vector<MeetingOpRow>> meeting_ops_pending(sqlite::Database& connection,
                                                                  std::string_view owner, int64_t limit);
// Deletes the row only while it still holds the body that was sent: a body replaced meanwhile stays to be sent.
MeetingStoreResult<int64_t> meeting_ops_delete_sent(sqlite::Database& connection, int64_t seq, std::string_view owner,
                                                    const std::optional<std::string>& sent_body);
MeetingStoreResult<int64_t> meeting_ops_delete_meeting(sqlite::Database& connection, std::string_view meeting_id,
                                                       std::string_view owner);

}  // namespace quv::app
