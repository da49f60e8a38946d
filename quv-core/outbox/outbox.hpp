// The event outbox: the SQLite file "outbox.sqlite3" in which recorded events wait for the service, its schema and
// migrations, its error type, and the shared handle through which the tracker, the upload loop, the owner claim and
// the recent-events command reach its one connection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <array>

#include "quv-core/events/event.hpp"
#include "quv-core/events/event_id.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/sqlite/sqlite.hpp"
#include "quv-core/sync/mutex.hpp"
#include "quv-core/time/clock.hpp"

namespace quv {

inline constexpr std::string_view kOutboxFileName = "outbox.sqlite3";
inline constexpr int64_t kOutboxSchemaVersion = 5;
inline constexpr int kOutboxBusyTimeoutMs = 5'000;

// Entry i brings a file from schema version i to i + 1.
extern const std::array<std::string_view, 5> kOutboxMigrations;

struct SchemaTooNew {
  int64_t found = 0;
  int64_t known = 0;
  bool operator==(const SchemaTooNew&) const = default;
};

struct NotOwner {
  bool operator==(const NotOwner&) const = default;
};

// The error of every outbox operation. The alternatives' order is the cases' order: Sqlite, Json, Invalid,
// SchemaTooNew, NotOwner.
struct OutboxError {
  enum class Kind { Sqlite, Json, Invalid, SchemaTooNew, NotOwner };
  std::variant<sqlite::Error, json::Error, InvalidEvent, SchemaTooNew, NotOwner> payload;

  Kind kind() const { return static_cast<Kind>(payload.index()); }
};

inline OutboxError sqlite_failure(sqlite::Error error) { return OutboxError{std::move(error)}; }

// "outbox database: ...", "outbox JSON: ...", "event not stored: ...",
// "outbox schema {found} is newer than this build's {known}", "the outbox belongs to another session".
std::string outbox_error_text(const OutboxError& error);
// The case name with its payload, e.g. "SchemaTooNew { found: 3, known: 2 }".
std::string outbox_error_debug(const OutboxError& error);

// The owner as this connection last read or claimed it. Every change of the owner goes through outbox_claim on
// this connection, which keeps it current, so an insert need not read the owner again.
struct KnownOwner {
  bool known = false;
  std::optional<std::string> user;  // none: the outbox has no owner yet
};

// The value guarded by the outbox lock. The clock stamps inserts and names events; both it and the random source
// are injected so that tests decide what the outbox sees. The connection keeps its statements prepared.
struct OutboxDb {
  IdClock id_clock;
  sqlite::Database connection;
  std::shared_ptr<Clock> clock;
  RandomWords random;
  KnownOwner owner;
};

// Shared handle to one lock over one `OutboxDb`; copies refer to the same lock and connection. A holder left by an
// exception poisons the lock: every later user sees `poisoned()` on its guard and treats the outbox as
// unavailable.
class Outbox {
 public:
  explicit Outbox(OutboxDb db) : shared_(std::make_shared<sync::Mutex<OutboxDb>>(std::move(db))) {}

  sync::Mutex<OutboxDb>::Guard lock() const { return shared_->lock(); }
  // Runs `f(db)` under the lock, or gives `sync::Poisoned` without running it.
  template <class F>
  auto with(F&& f) const {
    return shared_->with(std::forward<F>(f));
  }

 private:
  std::shared_ptr<sync::Mutex<OutboxDb>> shared_;
};

// Why the outbox could not be opened: the data directory could not be made, or the database refused.
struct OutboxOpenError {
  std::variant<std::error_code, OutboxError> cause;
  std::string text() const;
};

// Creates the data directory, opens or creates "outbox.sqlite3" in it (both owner-only), switches to write-ahead logging with
// synchronous NORMAL and a 5,000 ms busy timeout, and brings the schema to the current version in one write
// transaction.
Expected<Outbox, OutboxOpenError> open_outbox(const std::filesystem::path& data_dir,
                                              std::shared_ptr<Clock> clock = system_clock(),
                                              std::shared_ptr<RandomSource> random = system_random());

// The owner's user id, nothing when no owner has claimed the outbox yet. Runs inside its caller's transaction.
Expected<std::optional<std::string>, OutboxError> outbox_owner(sqlite::Database& connection);

}  // namespace quv
