#include "app/meetings/meeting_store.hpp"

#include "quv-core/files/files.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

const std::string_view kMeetingStoreMigrations[3] = {
    "\n    CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "    CREATE TABLE ops (\n"
    "        seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "        owner TEXT NOT NULL,\n"
    "        meeting_id TEXT NOT NULL,\n"
    "        kind TEXT NOT NULL CHECK (kind IN ('meeting', 'line', 'mark', 'note')),\n"
    "        key TEXT NOT NULL,\n"
    "        body TEXT,\n"
    "        UNIQUE (kind, key)\n"
    "    );\n",
    // A write the service keeps refusing though it is small is set aside: kept, but no longer sent.
    "ALTER TABLE ops ADD COLUMN set_aside_at_ms INTEGER;\n",
    // How often a write was refused alone as too large, and when first: kept with the write, so that a restart does
    // not start the count again.
    "ALTER TABLE ops ADD COLUMN lone_refused_at_ms INTEGER;\n"
    "ALTER TABLE ops ADD COLUMN lone_refusals INTEGER NOT NULL DEFAULT 0;\n",
};

namespace {

constexpr std::string_view kSelectOwner = "SELECT value FROM meta WHERE key = 'owner'";
constexpr std::string_view kInsertLine =
    "INSERT INTO ops (owner, meeting_id, kind, key, body)\n"
    "                         VALUES (?1, ?2, 'line', ?3, ?4) ON CONFLICT (kind, key) DO NOTHING";
constexpr std::string_view kUpsert =
    "INSERT INTO ops (owner, meeting_id, kind, key, body) VALUES (?1, ?2, ?3, ?4, ?5)\n"
    "             ON CONFLICT (kind, key) DO UPDATE SET body = excluded.body, set_aside_at_ms = NULL,\n"
    "             lone_refused_at_ms = NULL, lone_refusals = 0";
constexpr std::string_view kCount = "SELECT count(*) FROM ops WHERE owner = ?1 AND set_aside_at_ms IS NULL";
constexpr std::string_view kSetAsideCount = "SELECT count(*) FROM ops WHERE owner = ?1 AND set_aside_at_ms IS NOT NULL";
constexpr std::string_view kPending =
    "SELECT seq, meeting_id, kind, key, body, lone_refusals FROM ops WHERE owner = ?1 AND set_aside_at_ms IS NULL\n"
    "             ORDER BY seq LIMIT ?2";
constexpr std::string_view kSetAside =
    "UPDATE ops SET set_aside_at_ms = ?4 WHERE seq = ?1 AND owner = ?2 AND body IS ?3 AND set_aside_at_ms IS NULL";
constexpr std::string_view kLoneRefusalsOfWaiting =
    "SELECT lone_refusals, lone_refused_at_ms FROM ops\n"
    "             WHERE seq = ?1 AND owner = ?2 AND body IS ?3 AND set_aside_at_ms IS NULL";
constexpr std::string_view kSetLoneRefusals = "UPDATE ops SET lone_refusals = ?2, lone_refused_at_ms = ?3 WHERE seq = ?1";
constexpr std::string_view kDeleteSent = "DELETE FROM ops WHERE seq = ?1 AND owner = ?2 AND body IS ?3";
constexpr std::string_view kDeleteMeeting = "DELETE FROM ops WHERE meeting_id = ?1 AND owner = ?2";
constexpr std::string_view kDeleteRow = "DELETE FROM ops WHERE seq = ?1";

constexpr log::Logger kLog{"quv_desktop_lib::meeting"};

MeetingStoreError sql(sqlite::Error error) { return MeetingStoreError::from(std::move(error)); }

// A newer program's file, or one no program of ours wrote: a version below 0 is no place to migrate from, and the
// store opened without its tables would fail at every write (the event outbox refuses it the same way).
std::optional<MeetingStoreError> refuse_version(int64_t version) {
  if (version > kMeetingStoreVersion) return MeetingStoreError::schema_too_new();
  if (version < 0) return sql(sqlite::unknown_version("meeting outbox", version));
  return std::nullopt;
}

MeetingStoreResult<int64_t> changed(sqlite::Result<int64_t> rows) {
  if (!rows) return unexpected(sql(std::move(rows).error()));
  return *rows;
}

// The column's integer; none for a value of another type. The table is not strict: a count from a damaged file may
// be a value of any type, which counts as damaged too.
std::optional<int64_t> whole_number(const sqlite::Statement& statement, int column) {
  if (statement.column_type(column) != sqlite::ColumnType::Integer) return std::nullopt;
  auto value = statement.column_int64(column);
  return value ? std::optional<int64_t>(*value) : std::nullopt;
}

MeetingStoreResult<MeetingOpRow> read_row(const sqlite::Statement& statement) {
  auto seq = statement.column_int64(0);
  if (!seq) return unexpected(sql(seq.error()));
  auto meeting_id = statement.column_text(1);
  if (!meeting_id) return unexpected(sql(meeting_id.error()));
  auto kind = statement.column_text(2);
  if (!kind) return unexpected(sql(kind.error()));
  auto key = statement.column_text(3);
  if (!key) return unexpected(sql(key.error()));
  auto body = statement.column_optional_text(4);
  if (!body) return unexpected(sql(body.error()));
  // Only what decides how the row is sent, not the row itself: a damaged count is no reason to remove it.
  const int64_t lone_refusals = whole_number(statement, 5).value_or(0);
  return MeetingOpRow{*seq, std::move(*meeting_id), std::move(*kind), std::move(*key), std::move(*body),
                      lone_refusals};
}

}  // namespace

std::string MeetingStoreError::text() const {
  switch (kind) {
    case Kind::Sql: return "meeting outbox: " + sql.text();
    case Kind::SchemaTooNew: return "meeting outbox: made by a newer QUV";
    case Kind::NotOwner: return "meeting outbox: another account's";
    case Kind::Invalid: return "meeting outbox: " + std::string(invalid);
  }
  return "meeting outbox: " + sql.text();
}

sqlite::Status meeting_store_set_synchronous(sqlite::Database& connection) {
  return connection.set_synchronous("NORMAL");
}

MeetingStoreResult<sqlite::Database> meeting_store_open(sqlite::Database connection) {
  if (auto status = meeting_store_set_synchronous(connection); !status) return unexpected(sql(status.error()));
  if (auto status = connection.set_busy_timeout(kMeetingStoreBusyTimeoutMs); !status) {
    return unexpected(sql(status.error()));
  }
  auto version = connection.user_version();
  if (!version) return unexpected(sql(version.error()));
  if (auto refused = refuse_version(*version)) return unexpected(std::move(*refused));
  // Read again inside the migrations' write transaction, where another program's open of the same file cannot come
  // between the reading and the migrating.
  auto migrated = sqlite::migrate(connection, kMeetingStoreMigrations);
  if (!migrated) return unexpected(sql(migrated.error()));
  if (auto refused = refuse_version(*migrated)) return unexpected(std::move(*refused));
  return connection;
}

MeetingStoreResult<MeetingStore> open_meeting_store(const std::filesystem::path& data_dir) {
  // Owner-only before SQLite opens it: the write-ahead log and its index take the database file's mode.
  const auto cannot_open = [](const std::error_code& error) {
    return unexpected(sql(sqlite::Error{14 /* SQLITE_CANTOPEN */, error.message()}));
  };
  if (auto error = files::prepare_private_database(data_dir, kMeetingStoreFileName)) return cannot_open(error);
  auto connection = sqlite::Database::open((data_dir / kMeetingStoreFileName).string(), sqlite::OpenMode::ReadWriteCreate);
  if (!connection) return unexpected(sql(connection.error()));
  // Set before the first statement: another program opening the file at the same time holds its lock for a moment.
  if (auto status = connection->set_busy_timeout(kMeetingStoreBusyTimeoutMs); !status) {
    return unexpected(sql(status.error()));
  }
  // A file of a newer program (or of none of ours) is refused before anything is written to it, its journal mode
  // included.
  auto version = connection->user_version();
  if (!version) return unexpected(sql(version.error()));
  if (auto refused = refuse_version(*version)) return unexpected(std::move(*refused));
  if (auto mode = connection->set_journal_mode("WAL"); !mode) return unexpected(sql(mode.error()));
  auto opened = meeting_store_open(std::move(*connection));
  if (!opened) return unexpected(std::move(opened).error());
  return std::make_shared<MeetingStoreLock>(std::move(*opened));
}

MeetingStoreResult<std::optional<std::string>> meeting_store_owner(sqlite::Database& connection) {
  auto statement = connection.prepare(kSelectOwner);
  if (!statement) return unexpected(sql(statement.error()));
  auto row = statement->step();
  if (!row) return unexpected(sql(row.error()));
  if (!*row) return std::optional<std::string>{};
  auto owner = statement->column_text(0);
  if (!owner) return unexpected(sql(owner.error()));
  return std::optional<std::string>{std::move(*owner)};
}

MeetingStoreResult<void> meeting_store_check_owner(sqlite::Database& connection, std::string_view user) {
  auto owner = meeting_store_owner(connection);
  if (!owner) return unexpected(std::move(owner).error());
  if (!*owner || **owner != user) return unexpected(MeetingStoreError::not_owner());
  return {};
}

MeetingStoreResult<int64_t> meeting_ops_insert_line(sqlite::Database& connection, std::string_view owner,
                                                    std::string_view meeting_id, std::string_view line_id_lower,
                                                    std::string_view body) {
  return changed(connection.execute(kInsertLine, {owner, meeting_id, line_id_lower, body}));
}

MeetingStoreResult<int64_t> meeting_ops_upsert(sqlite::Database& connection, std::string_view owner,
                                               std::string_view meeting_id, std::string_view kind,
                                               std::string_view key, const std::optional<std::string>& body) {
  return changed(connection.execute(kUpsert, {owner, meeting_id, kind, key, body}));
}

namespace {

MeetingStoreResult<uint64_t> count_of(sqlite::Database& connection, std::string_view sql_text, std::string_view owner) {
  auto statement = connection.prepare(sql_text);
  if (!statement) return unexpected(sql(statement.error()));
  if (auto bound = statement->bind(1, owner); !bound) return unexpected(sql(bound.error()));
  auto row = statement->step();
  if (!row) return unexpected(sql(row.error()));
  if (!*row) return uint64_t{0};
  auto count = statement->column_int64(0);
  if (!count) return unexpected(sql(count.error()));
  return static_cast<uint64_t>(std::max<int64_t>(*count, 0));
}

}  // namespace

MeetingStoreResult<uint64_t> meeting_ops_count(sqlite::Database& connection, std::string_view owner) {
  return count_of(connection, kCount, owner);
}

MeetingStoreResult<uint64_t> meeting_ops_set_aside_count(sqlite::Database& connection, std::string_view owner) {
  return count_of(connection, kSetAsideCount, owner);
}

MeetingStoreResult<int64_t> meeting_ops_set_aside(sqlite::Database& connection, int64_t seq, std::string_view owner,
                                                  const std::optional<std::string>& sent_body, int64_t now_ms) {
  return changed(connection.execute(kSetAside, {seq, owner, sent_body, now_ms}));
}

MeetingStoreResult<std::optional<LoneRefusals>> meeting_ops_count_lone_refusal(sqlite::Database& connection,
                                                                               int64_t seq, std::string_view owner,
                                                                               const std::optional<std::string>& sent_body,
                                                                               int64_t now_ms) {
  std::optional<sqlite::Transaction> transaction;
  if (!connection.in_transaction()) {
    auto begun = connection.begin(sqlite::TransactionKind::Immediate);
    if (!begun) return unexpected(sql(begun.error()));
    transaction.emplace(std::move(*begun));
  }
  std::optional<int64_t> rounds;
  std::optional<int64_t> first_at_ms;
  {
    auto statement = connection.prepare(kLoneRefusalsOfWaiting);
    if (!statement) return unexpected(sql(statement.error()));
    if (auto bound = statement->bind_all({seq, owner, sent_body}); !bound) return unexpected(sql(bound.error()));
    auto row = statement->step();
    if (!row) return unexpected(sql(row.error()));
    if (!*row) return std::optional<LoneRefusals>{};
    rounds = whole_number(*statement, 0);
    first_at_ms = whole_number(*statement, 1);
  }
  const NextLoneRefusals next = next_lone_refusals(rounds, first_at_ms, now_ms);
  if (auto set = connection.execute(kSetLoneRefusals, {seq, next.counted.rounds, next.counted.first_at_ms}); !set) {
    return unexpected(sql(std::move(set).error()));
  }
  if (transaction) {
    if (auto committed = transaction->commit(); !committed) return unexpected(sql(committed.error()));
  }
  if (next.restarted) {
    kLog.warn("a queued meeting write (seq {}) had a damaged count of lone refusals; counted again from 1", seq);
  }
  return std::optional<LoneRefusals>{next.counted};
}

MeetingStoreResult<std::vector<MeetingOpRow>> meeting_ops_pending(sqlite::Database& connection,
                                                                  std::string_view owner, int64_t limit) {
  auto statement = connection.prepare(kPending);
  if (!statement) return unexpected(sql(statement.error()));
  if (auto bound = statement->bind_all({owner, limit}); !bound) return unexpected(sql(bound.error()));
  std::vector<MeetingOpRow> rows;
  // Rows that no longer read (text that is not UTF-8, a value of the wrong type): with seq and the reason.
  std::vector<std::pair<int64_t, std::string>> damaged;
  for (;;) {
    auto row = statement->step();
    if (!row) return unexpected(sql(row.error()));
    if (!*row) break;
    auto read = read_row(*statement);
    if (read) {
      rows.push_back(std::move(*read));
      continue;
    }
    auto seq = statement->column_int64(0);
    if (!seq) return unexpected(std::move(read).error());
    damaged.emplace_back(*seq, read.error().text());
  }
  // One damaged row must not hold up every write queued after it: it is removed, as the event outbox removes an
  // event that no longer reads. Its removal is best effort; a row that stays is met and removed again.
  (void)statement->reset();
  for (const auto& [seq, reason] : damaged) {
    if (auto removed = connection.execute(kDeleteRow, {seq}); removed) {
      kLog.warn("a queued meeting write no longer reads and was removed from the meeting outbox (seq {}: {})", seq,
                reason);
    } else {
      kLog.warn("a queued meeting write no longer reads and could not be removed (seq {}: {})", seq,
                removed.error().text());
    }
  }
  return rows;
}

MeetingStoreResult<int64_t> meeting_ops_delete_sent(sqlite::Database& connection, int64_t seq, std::string_view owner,
                                                    const std::optional<std::string>& sent_body) {
  return changed(connection.execute(kDeleteSent, {seq, owner, sent_body}));
}

MeetingStoreResult<int64_t> meeting_ops_delete_meeting(sqlite::Database& connection, std::string_view meeting_id,
                                                       std::string_view owner) {
  return changed(connection.execute(kDeleteMeeting, {meeting_id, owner}));
}

}  // namespace quv::app
