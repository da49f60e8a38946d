// A thin RAII wrapper over the SQLite C API. Nothing here throws: every failure is an `Error` value carrying
// SQLite's own threshold for its automatic checkpoint: the write-ahead log's size in pages after a commit.
inline constexpr int kAutomaticCheckpointPages = 1000;

// SQLite's extended result code and message. A connection is used by one thread at a time (callers keep it under
// their own lock), so it is opened in SQLite's multi-thread mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quv-core/expected/expected.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace quv::sqlite {

// SQLite's extended result code (SQLITE_BUSY, SQLITE_CONSTRAINT_UNIQUE, ...) and its message.
struct Error {
  int code = 0;
  std::string message;

  // The message as callers display it, e.g. "UNIQUE constraint failed: t.id".
  const std::string& text() const { return message; }
  // The primary result code (the low byte of `code`).
  int primary_code() const { return code & 0xff; }
};

template <class T>
using Result = Expected<T, Error>;
using Status = Expected<void, Error>;

enum class OpenMode {
  ReadOnly,
  ReadWrite,        // the file must exist
  ReadWriteCreate,  // the file is created when missing
};

enum class TransactionKind { Deferred, Immediate };

// SQLite's fundamental datatypes of a result column.
enum class ColumnType { Integer, Float, Text, Blob, Null };

// One statement parameter, bound by its position: ?1 is the first. Views only: the bound text and blob bytes
// are copied by SQLite when bound, so a Param must not outlive the call it is passed to.
class Param {
 public:
  enum class Kind { Null, Integer, Float, Text, Blob };
  Param(std::nullptr_t) {}
  Param(std::nullopt_t) {}
  Param(int value) : kind_(Kind::Integer), integer_(value) {}
  Param(unsigned value) : kind_(Kind::Integer), integer_(value) {}
  Param(long value) : kind_(Kind::Integer), integer_(value) {}
  Param(long long value) : kind_(Kind::Integer), integer_(value) {}
  Param(double value) : kind_(Kind::Float), float_(value) {}
  Param(std::string_view text) : kind_(Kind::Text), bytes_(text) {}
  Param(const char* text) : kind_(Kind::Text), bytes_(text) {}
  Param(const std::string& text) : kind_(Kind::Text), bytes_(text) {}
  Param(std::span<const std::byte> blob)
      : kind_(Kind::Blob), bytes_(reinterpret_cast<const char*>(blob.data()), blob.size()) {}
  Param(const std::vector<std::byte>& blob) : Param(std::span<const std::byte>(blob)) {}
  // An optional text or integer binds NULL when empty.
  Param(const std::optional<std::string>& text) : Param(std::nullptr_t{}) { if (text) *this = Param(*text); }
  Param(const std::optional<std::string_view>& text) : Param(std::nullptr_t{}) { if (text) *this = Param(*text); }
  Param(const std::optional<int64_t>& value) : Param(std::nullptr_t{}) { if (value) *this = Param(*value); }

  Kind kind() const { return kind_; }
  int64_t integer() const { return integer_; }
  double floating() const { return float_; }
  std::string_view bytes() const { return bytes_; }

 private:
  Kind kind_ = Kind::Null;
  int64_t integer_ = 0;
  double float_ = 0;
  std::string_view bytes_;
};

using Params = std::initializer_list<Param>;

// A prepared statement. Move-only; finalised when destroyed. Must not outlive its Database.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds one parameter; index 1 is ?1.
  Status bind(int index, const Param& value);
  // Binds ?1, ?2, ... in order from the list.
  Status bind_all(Params values);
  // Resets the statement to run again; the bindings stay unless cleared.
  Status reset();
  Status clear_bindings();

  // Runs one step: true when a row is ready to read, false when the statement is done.
  Result<bool> step();
  // Runs the statement to its end and returns the number of rows it changed; a statement that yields a row is
  // refused (SQLITE_MISUSE) so that a query is never mistaken for a change.
  Result<int64_t> execute();

  int column_count() const;
  ColumnType column_type(int column) const;
  bool column_is_null(int column) const { return column_type(column) == ColumnType::Null; }

  // Typed reads of the current row's column (0-based). A stored value of another type is an error
  // (SQLITE_MISMATCH); so is text that is not valid UTF-8. Floats also accept stored integers.
  Result<int64_t> column_int64(int column) const;
  Result<double> column_double(int column) const;
  Result<std::string> column_text(int column) const;
  // The same text without a copy: valid until the statement steps, resets or reads the column as another type.
  Result<std::string_view> column_text_view(int column) const;
  Result<std::vector<std::byte>> column_blob(int column) const;
  // As above, with NULL read as nothing.
  Result<std::optional<int64_t>> column_optional_int64(int column) const;
  Result<std::optional<std::string>> column_optional_text(int column) const;

  sqlite3_stmt* handle() const { return statement_; }

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  Error last_error(int code) const;
  Error mismatch(int column, const char* wanted) const;

  sqlite3_stmt* statement_ = nullptr;
};

class Transaction;
class CachedStatement;

// One connection. Move-only; closed when destroyed (after its statements are finalised).
class Database {
 public:
  Database() = default;
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens `path` (UTF-8; ":memory:" for a private in-memory database) with extended result codes switched on.
  static Result<Database> open(const std::string& path, OpenMode mode = OpenMode::ReadWriteCreate);

  bool is_open() const { return db_ != nullptr; }

  // Prepares exactly one statement; trailing text other than whitespace or comments is refused.
  Result<Statement> prepare(std::string_view sql);
  // The statement of `sql`, prepared on first use and kept with the connection until it closes, so statements that
  // run again and again are not prepared again. One user at a time: a lease must end before the same text is asked
  // for again.
  Result<CachedStatement> cached(std::string_view sql);
  // Prepares, binds ?1.. from `params`, runs to the end; the number of changed rows. Rows are refused.
  Result<int64_t> execute(std::string_view sql, Params params = {});
  // Runs several statements separated by ";" (migrations); nothing may be bound.
  Status execute_batch(const std::string& sql);

  // "PRAGMA name" and the first row's first column as text (nothing when the pragma answers no row).
  Result<std::optional<std::string>> pragma(std::string_view name);
  // "PRAGMA name = value" and the answer's first column as text, if it answers a row (journal_mode does).
  // The name must be an identifier and the value an identifier or a signed integer: pragmas take no parameters,
  // so anything else is refused (SQLITE_MISUSE) rather than pasted into SQL.
  Result<std::optional<std::string>> set_pragma(std::string_view name, std::string_view value);

  // journal_mode=WAL and friends: the mode SQLite reports back, lower case as SQLite writes it. Another
  // connection's lock is waited out within the busy timeout, as statements do.
  Result<std::string> set_journal_mode(std::string_view mode);
  Status set_synchronous(std::string_view level);  // "OFF", "NORMAL", "FULL", "EXTRA"
  Status set_busy_timeout(int milliseconds);
  Result<int64_t> user_version();
  Status set_user_version(int64_t version);

  // Rows changed by the most recent INSERT, UPDATE or DELETE, and the rowid of the most recent insert.
  int64_t changes() const;
  int64_t last_insert_rowid() const;
  // True while a transaction is open (SQLite is not in autocommit mode).
  bool in_transaction() const;

  // Calls `hook(pages)` after every commit in write-ahead-log mode, with the pages the log then holds, in place of
  // SQLite's automatic checkpoint, which no longer runs on this connection. The hook runs inside the commit on the
  // committing thread: it must be quick and must not use this connection. An empty hook brings the automatic
  // checkpoint back.
  void set_wal_commit_hook(std::function<void(int pages)> hook);

  // "BEGIN DEFERRED" or "BEGIN IMMEDIATE"; the guard rolls back unless committed. The Database must outlive it.
  Result<Transaction> begin(TransactionKind kind = TransactionKind::Deferred);

  sqlite3* handle() const { return db_; }

 private:
  friend class Transaction;
  explicit Database(sqlite3* db) : db_(db) {}
  Error last_error(int code) const;
  // Runs a cached statement that yields no row ("BEGIN", "COMMIT").
  Status run_cached(std::string_view sql);
  void close();

  sqlite3* db_ = nullptr;
  int busy_timeout_ms_ = 0;
  // On the heap so that SQLite's pointer to it survives moves of the connection.
  std::unique_ptr<std::function<void(int)>> wal_hook_;
  // Finalised before the connection closes; each statement keeps its address while leases point to it.
  std::vector<std::pair<std::string, std::unique_ptr<Statement>>> cache_;
};

// A statement lent from a connection's cache. Giving it back resets it, which ends any read it still holds, and
// clears its bindings, so the next user finds it as freshly prepared.
class [[nodiscard]] CachedStatement {
 public:
  CachedStatement(CachedStatement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
  CachedStatement& operator=(CachedStatement&&) = delete;
  CachedStatement(const CachedStatement&) = delete;
  ~CachedStatement();

  Statement& operator*() const { return *statement_; }
  Statement* operator->() const { return statement_; }

 private:
  friend class Database;
  explicit CachedStatement(Statement& statement) : statement_(&statement) {}
  Statement* statement_;
};

// An open transaction. Destroying it without a successful commit rolls back (only while SQLite is still in a
// transaction; the rollback's own failure is ignored, since there is nothing better to do at that point).
class [[nodiscard]] Transaction {
 public:
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  // "COMMIT". On failure the transaction stays open and is rolled back when the guard goes.
  Status commit();
  // "ROLLBACK" now, reporting its failure.
  Status rollback();
  bool active() const { return db_ != nullptr; }

 private:
  friend class Database;
  explicit Transaction(Database* db) : db_(db) {}
  Database* db_;
};

// Brings the file's schema forward: migration i takes it from version i to i + 1, and the version is written after
// each. The version is read inside the same write transaction ("BEGIN IMMEDIATE", which waits out the busy timeout
// for another connection's write), so that of two connections opening an old file at once the second finds the
// first's work done instead of running the same migrations again. Answers the version found; a version above the
// list's end (a newer program's file) or below 0 runs nothing and is left for the caller to judge. Every migration
// of the call is undone when one fails.
Result<int64_t> migrate(Database& connection, std::span<const std::string_view> migrations);

// The error for a file whose version lies below 0, which no program of ours writes: no migration can start from it,
// and a file opened without them lacks its tables. Reported as not being a database of ours (SQLITE_NOTADB), with
// `what` naming the file: "unknown {what} schema version {version}".
Error unknown_version(std::string_view what, int64_t version);

}  // namespace quv::sqlite
