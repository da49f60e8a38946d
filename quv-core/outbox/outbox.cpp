#include "quv-core/outbox/outbox.hpp"

#include <fmt/format.h>

#include "quv-core/files/files.hpp"
#include "quv-core/sqlite/checkpointer.hpp"
#include "quv-core/time/time.hpp"

namespace quv {

const std::array<std::string_view, 5> kOutboxMigrations = {
    R"sql(
CREATE TABLE outbox_events (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  source TEXT NOT NULL,
  started_at_ms INTEGER NOT NULL,
  duration_ms INTEGER NOT NULL,
  data TEXT NOT NULL,
  created_at_ms INTEGER NOT NULL,
  uploaded_at_ms INTEGER,
  server_seq TEXT
) STRICT;
CREATE INDEX outbox_events_pending ON outbox_events (seq) WHERE uploaded_at_ms IS NULL;
)sql",
    R"sql(
CREATE TABLE outbox_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;
)sql",
    // An event the service keeps refusing though it is small is set aside: kept, but no longer sent.
    R"sql(
ALTER TABLE outbox_events ADD COLUMN set_aside_at_ms INTEGER;
CREATE INDEX outbox_events_set_aside ON outbox_events (seq) WHERE set_aside_at_ms IS NOT NULL;
)sql",
    // The rows that wait for the upload are those neither uploaded nor set aside. An index of exactly those lets
    // the count (run after every tracker tick, under the lock inserts and uploads wait on) read the index alone,
    // where the index of rows not uploaded made it visit every such row to test its set-aside time. It replaces
    // that index, which would otherwise cost every insert a second entry and serve nothing.
    R"sql(
DROP INDEX outbox_events_pending;
CREATE INDEX outbox_events_waiting ON outbox_events (seq) WHERE uploaded_at_ms IS NULL AND set_aside_at_ms IS NULL;
)sql",
    // How often an event was refused alone as too large, and when first: kept with the event, so that a restart
    // does not start the count again.
    R"sql(
ALTER TABLE outbox_events ADD COLUMN lone_refused_at_ms INTEGER;
ALTER TABLE outbox_events ADD COLUMN lone_refusals INTEGER NOT NULL DEFAULT 0;
)sql",
};

std::string outbox_error_text(const OutboxError& error) {
  struct Visitor {
    std::string operator()(const sqlite::Error& e) const { return "outbox database: " + e.text(); }
    std::string operator()(const json::Error& e) const { return "outbox JSON: " + e.message; }
    std::string operator()(InvalidEvent reason) const {
      return "event not stored: " + std::string(invalid_event_text(reason));
    }
    std::string operator()(const SchemaTooNew& e) const {
      return fmt::format("outbox schema {} is newer than this build's {}", e.found, e.known);
    }
    std::string operator()(const NotOwner&) const { return "the outbox belongs to another session"; }
  };
  return std::visit(Visitor{}, error.payload);
}

std::string outbox_error_debug(const OutboxError& error) {
  struct Visitor {
    std::string operator()(const sqlite::Error& e) const {
      return fmt::format("Sqlite {{ code: {}, message: {:?} }}", e.code, e.message);
    }
    std::string operator()(const json::Error& e) const { return fmt::format("Json({:?})", e.message); }
    std::string operator()(InvalidEvent reason) const { return fmt::format("Invalid({})", invalid_event_name(reason)); }
    std::string operator()(const SchemaTooNew& e) const {
      return fmt::format("SchemaTooNew {{ found: {}, known: {} }}", e.found, e.known);
    }
    std::string operator()(const NotOwner&) const { return "NotOwner"; }
  };
  return std::visit(Visitor{}, error.payload);
}

std::string OutboxOpenError::text() const {
  if (const auto* code = std::get_if<std::error_code>(&cause)) {
    return "application data directory: " + code->message();
  }
  return outbox_error_text(std::get<OutboxError>(cause));
}

namespace {

// A newer program's file, or one this program never wrote.
std::optional<OutboxError> refuse_version(int64_t version) {
  if (version > kOutboxSchemaVersion) return OutboxError{SchemaTooNew{version, kOutboxSchemaVersion}};
  if (version < 0) return sqlite_failure(sqlite::unknown_version("outbox", version));
  return std::nullopt;
}

Expected<Outbox, OutboxError> open_connection(sqlite::Database connection, std::shared_ptr<Clock> clock,
                                              std::shared_ptr<RandomSource> random) {
  if (auto status = connection.set_busy_timeout(kOutboxBusyTimeoutMs); !status) {
    return unexpected(sqlite_failure(status.error()));
  }
  // The version is read before the journal mode is set: switching a file to write-ahead logging rewrites its
  // header, and a file of a newer program must be left exactly as it was.
  auto version = connection.user_version();
  if (!version) return unexpected(sqlite_failure(version.error()));
  if (auto refused = refuse_version(*version)) return unexpected(std::move(*refused));
  // The mode SQLite reports back is not checked: a file system without shared memory keeps its own mode, and the
  // outbox works in it.
  if (auto mode = connection.set_journal_mode("WAL"); !mode) return unexpected(sqlite_failure(mode.error()));
  if (auto status = connection.set_synchronous("NORMAL"); !status) return unexpected(sqlite_failure(status.error()));
  // The upload round stores one batch's answer while the next is in flight; a checkpoint inside that commit would
  // hold the next batch back.
  sqlite::checkpoint_in_background(connection);

  // Read again inside the migrations' write transaction: another program may have opened the file meanwhile.
  auto migrated = sqlite::migrate(connection, kOutboxMigrations);
  if (!migrated) return unexpected(sqlite_failure(migrated.error()));
  if (auto refused = refuse_version(*migrated)) return unexpected(std::move(*refused));

  return Outbox(
      OutboxDb{IdClock{}, std::move(connection), std::move(clock), random_words(std::move(random)), KnownOwner{}});
}

}  // namespace

Expected<Outbox, OutboxOpenError> open_outbox(const std::filesystem::path& data_dir, std::shared_ptr<Clock> clock,
                                              std::shared_ptr<RandomSource> random) {
  // SQLite gives the write-ahead log and its index the mode of the database file: all three stay owner-only, also
  // when an earlier build left them (and the folder) readable by others.
  if (auto error = files::prepare_private_database(data_dir, kOutboxFileName)) {
    return unexpected(OutboxOpenError{error});
  }
  auto connection = sqlite::Database::open((data_dir / kOutboxFileName).string(), sqlite::OpenMode::ReadWriteCreate);
  if (!connection) return unexpected(OutboxOpenError{sqlite_failure(connection.error())});
  auto outbox = open_connection(std::move(*connection), std::move(clock), std::move(random));
  if (!outbox) return unexpected(OutboxOpenError{std::move(outbox).error()});
  return std::move(*outbox);
}

Expected<std::optional<std::string>, OutboxError> outbox_owner(sqlite::Database& connection) {
  auto statement = connection.cached("SELECT value FROM outbox_meta WHERE key = 'owner'");
  if (!statement) return unexpected(sqlite_failure(statement.error()));
  auto row = (*statement)->step();
  if (!row) return unexpected(sqlite_failure(row.error()));
  if (!*row) return std::optional<std::string>{};
  auto owner = (*statement)->column_text(0);
  if (!owner) return unexpected(sqlite_failure(owner.error()));
  return std::optional<std::string>{std::move(*owner)};
}

}  // namespace quv
