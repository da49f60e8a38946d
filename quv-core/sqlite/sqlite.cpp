#include "quv-core/sqlite/sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "quv-core/text/text.hpp"

namespace quv::sqlite {
namespace {

Error make_error(sqlite3* db, int code) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
  // sqlite3_errmsg describes the last failing call only; fall back to the code's own text when it does not match.
  if (db == nullptr || sqlite3_extended_errcode(db) != code) message = sqlite3_errstr(code);
  return Error{code, message != nullptr ? message : "unknown error"};
}

Error misuse(std::string message) { return Error{SQLITE_MISUSE, std::move(message)}; }

bool is_identifier(std::string_view text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

bool is_signed_integer(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 19) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool only_whitespace_or_comments(const char* tail) {
  std::string_view rest(tail);
  while (!rest.empty()) {
    if (std::isspace(static_cast<unsigned char>(rest[0]))) {
      rest.remove_prefix(1);
    } else if (rest.starts_with("--")) {
      const size_t end = rest.find('\n');
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    } else if (rest.starts_with("/*")) {
      const size_t end = rest.find("*/", 2);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    } else {
      return false;
    }
  }
  return true;
}

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "integer";
    case SQLITE_FLOAT: return "real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "blob";
    default: return "null";
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Statement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Error Statement::last_error(int code) const {
  return make_error(statement_ != nullptr ? sqlite3_db_handle(statement_) : nullptr, code);
}

Error Statement::mismatch(int column, const char* wanted) const {
  return Error{SQLITE_MISMATCH, "column " + std::to_string(column) + " holds " +
                                    type_name(sqlite3_column_type(statement_, column)) + ", not " + wanted};
}

Status Statement::bind(int index, const Param& value) {
  if (statement_ == nullptr) return unexpected(misuse("no statement"));
  int code = SQLITE_OK;
  switch (value.kind()) {
    case Param::Kind::Null: code = sqlite3_bind_null(statement_, index); break;
    case Param::Kind::Integer: code = sqlite3_bind_int64(statement_, index, value.integer()); break;
    case Param::Kind::Float: code = sqlite3_bind_double(statement_, index, value.floating()); break;
    case Param::Kind::Text:
      code = sqlite3_bind_text64(statement_, index, value.bytes().data(), value.bytes().size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
      break;
    case Param::Kind::Blob:
      // A null data pointer would bind NULL; an empty blob must stay a blob.
      code = sqlite3_bind_blob64(statement_, index, value.bytes().empty() ? "" : value.bytes().data(),
                                 value.bytes().size(), SQLITE_TRANSIENT);
      break;
  }
  if (code != SQLITE_OK) return unexpected(last_error(code));
  return {};
}

Status Statement::bind_all(Params values) {
  if (statement_ == nullptr) return unexpected(misuse("no statement"));
  const int expected = sqlite3_bind_parameter_count(statement_);
  if (static_cast<int>(values.size()) != expected) {
    return unexpected(Error{SQLITE_RANGE, "statement takes " + std::to_string(expected) + " parameters, " +
                                              std::to_string(values.size()) + " given"});
  }
  int index = 1;
  for (const Param& value : values) {
    if (auto bound = bind(index++, value); !bound) return bound;
  }
  return {};
}

Status Statement::reset() {
  if (statement_ == nullptr) return unexpected(misuse("no statement"));
  if (const int code = sqlite3_reset(statement_); code != SQLITE_OK) return unexpected(last_error(code));
  return {};
}

Status Statement::clear_bindings() {
  if (statement_ == nullptr) return unexpected(misuse("no statement"));
  sqlite3_clear_bindings(statement_);
  return {};
}

Result<bool> Statement::step() {
  if (statement_ == nullptr) return unexpected(misuse("no statement"));
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return unexpected(last_error(code));
}

Result<int64_t> Statement::execute() {
  auto row = step();
  if (!row) return unexpected(std::move(row).error());
  if (*row) {
    sqlite3_reset(statement_);
    return unexpected(misuse("statement returned a row where none was expected"));
  }
  return static_cast<int64_t>(sqlite3_changes64(sqlite3_db_handle(statement_)));
}

int Statement::column_count() const { return statement_ != nullptr ? sqlite3_column_count(statement_) : 0; }

ColumnType Statement::column_type(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return ColumnType::Integer;
    case SQLITE_FLOAT: return ColumnType::Float;
    case SQLITE_TEXT: return ColumnType::Text;
    case SQLITE_BLOB: return ColumnType::Blob;
    default: return ColumnType::Null;
  }
}

Result<int64_t> Statement::column_int64(int column) const {
  if (column < 0 || column >= column_count()) return unexpected(Error{SQLITE_RANGE, "no column " + std::to_string(column)});
  if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return unexpected(mismatch(column, "integer"));
  return static_cast<int64_t>(sqlite3_column_int64(statement_, column));
}

Result<double> Statement::column_double(int column) const {
  if (column < 0 || column >= column_count()) return unexpected(Error{SQLITE_RANGE, "no column " + std::to_string(column)});
  const int type = sqlite3_column_type(statement_, column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return unexpected(mismatch(column, "real"));
  return sqlite3_column_double(statement_, column);
}

Result<std::string_view> Statement::column_text_view(int column) const {
  if (column < 0 || column >= column_count()) return unexpected(Error{SQLITE_RANGE, "no column " + std::to_string(column)});
  if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) return unexpected(mismatch(column, "text"));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  if (data == nullptr) {
    // Only an allocation failure gives no pointer for a text value.
    return unexpected(last_error(SQLITE_NOMEM));
  }
  const std::string_view text(data, static_cast<size_t>(size));
  if (!is_valid_utf8(text)) {
    return unexpected(Error{SQLITE_MISMATCH, "column " + std::to_string(column) + " holds text that is not UTF-8"});
  }
  return text;
}

Result<std::string> Statement::column_text(int column) const {
  auto text = column_text_view(column);
  if (!text) return unexpected(std::move(text).error());
  return std::string(*text);
}

Result<std::vector<std::byte>> Statement::column_blob(int column) const {
  if (column < 0 || column >= column_count()) return unexpected(Error{SQLITE_RANGE, "no column " + std::to_string(column)});
  if (sqlite3_column_type(statement_, column) != SQLITE_BLOB) return unexpected(mismatch(column, "blob"));
  const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  if (data == nullptr) return std::vector<std::byte>{};
  return std::vector<std::byte>(data, data + size);
}

Result<std::optional<int64_t>> Statement::column_optional_int64(int column) const {
  if (column >= 0 && column < column_count() && column_is_null(column)) return std::optional<int64_t>{};
  auto value = column_int64(column);
  if (!value) return unexpected(std::move(value).error());
  return std::optional<int64_t>(*value);
}

Result<std::optional<std::string>> Statement::column_optional_text(int column) const {
  if (column >= 0 && column < column_count() && column_is_null(column)) return std::optional<std::string>{};
  auto value = column_text(column);
  if (!value) return unexpected(std::move(value).error());
  return std::optional<std::string>(std::move(*value));
}

// ---------------------------------------------------------------------------------------------------------------
// Database

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      busy_timeout_ms_(other.busy_timeout_ms_),
      wal_hook_(std::move(other.wal_hook_)),
      cache_(std::move(other.cache_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    busy_timeout_ms_ = other.busy_timeout_ms_;
    wal_hook_ = std::move(other.wal_hook_);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Database::~Database() { close(); }

// close_v2 defers the close until statements still alive elsewhere are finalised, so destruction order cannot leak.
void Database::close() {
  cache_.clear();
  // A connection left open by a statement still alive elsewhere must not call a hook that is gone.
  if (db_ != nullptr && wal_hook_) sqlite3_wal_hook(db_, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
  wal_hook_.reset();
}

void Database::set_wal_commit_hook(std::function<void(int pages)> hook) {
  if (db_ == nullptr) return;
  if (!hook) {
    sqlite3_wal_autocheckpoint(db_, kAutomaticCheckpointPages);
    wal_hook_.reset();
    return;
  }
  auto stored = std::make_unique<std::function<void(int)>>(std::move(hook));
  sqlite3_wal_hook(
      db_,
      [](void* user, sqlite3*, const char*, int pages) {
        (*static_cast<std::function<void(int)>*>(user))(pages);
        return SQLITE_OK;
      },
      stored.get());
  wal_hook_ = std::move(stored);
}

Error Database::last_error(int code) const { return make_error(db_, code); }

Result<Database> Database::open(const std::string& path, OpenMode mode) {
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
  }
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    Error error = db != nullptr ? Error{sqlite3_extended_errcode(db), sqlite3_errmsg(db)}
                                : Error{code, sqlite3_errstr(code)};
    sqlite3_close_v2(db);
    return unexpected(std::move(error));
  }
  sqlite3_extended_result_codes(db, 1);
  return Database(db);
}

Result<Statement> Database::prepare(std::string_view sql) {
  if (db_ == nullptr) return unexpected(misuse("database is not open"));
  if (sql.size() > static_cast<size_t>(INT_MAX)) return unexpected(Error{SQLITE_TOOBIG, "statement too long"});
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  const int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
  if (code != SQLITE_OK) return unexpected(last_error(code));
  Statement prepared(statement);
  if (statement == nullptr) return unexpected(misuse("no statement in the SQL text"));
  // The tail points into `sql`; it is not NUL-terminated, so copy what is left.
  const std::string rest(tail, sql.data() + sql.size());
  if (!only_whitespace_or_comments(rest.c_str())) return unexpected(misuse("more than one statement in the SQL text"));
  return prepared;
}

Result<CachedStatement> Database::cached(std::string_view sql) {
  for (auto& [text, statement] : cache_) {
    if (text == sql) return CachedStatement(*statement);
  }
  auto prepared = prepare(sql);
  if (!prepared) return unexpected(std::move(prepared).error());
  cache_.emplace_back(std::string(sql), std::make_unique<Statement>(std::move(*prepared)));
  return CachedStatement(*cache_.back().second);
}

Status Database::run_cached(std::string_view sql) {
  auto statement = cached(sql);
  if (!statement) return unexpected(std::move(statement).error());
  auto stepped = (*statement)->step();
  if (!stepped) return unexpected(std::move(stepped).error());
  return {};
}

CachedStatement::~CachedStatement() {
  if (statement_ == nullptr) return;
  (void)statement_->reset();  // a failed last step reports its error again here, which was already handed out
  (void)statement_->clear_bindings();
}

Result<int64_t> Database::execute(std::string_view sql, Params params) {
  auto statement = prepare(sql);
  if (!statement) return unexpected(std::move(statement).error());
  if (auto bound = statement->bind_all(params); !bound) return unexpected(std::move(bound).error());
  return statement->execute();
}

Status Database::execute_batch(const std::string& sql) {
  if (db_ == nullptr) return unexpected(misuse("database is not open"));
  char* message = nullptr;
  const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    Error error{sqlite3_extended_errcode(db_), message != nullptr ? message : sqlite3_errstr(code)};
    sqlite3_free(message);
    return unexpected(std::move(error));
  }
  return {};
}

namespace {

Result<std::optional<std::string>> first_text(Statement& statement) {
  auto row = statement.step();
  if (!row) return unexpected(std::move(row).error());
  if (!*row || statement.column_count() == 0) return std::optional<std::string>{};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), 0));
  std::optional<std::string> value;
  if (text != nullptr) value = std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement.handle(), 0)));
  // Finish the pragma so it does not hold a read lock.
  while (true) {
    auto more = statement.step();
    if (!more) return unexpected(std::move(more).error());
    if (!*more) break;
  }
  return value;
}

}  // namespace

Result<std::optional<std::string>> Database::pragma(std::string_view name) {
  if (!is_identifier(name)) return unexpected(misuse("not a pragma name"));
  auto statement = prepare("PRAGMA " + std::string(name));
  if (!statement) return unexpected(std::move(statement).error());
  return first_text(*statement);
}

Result<std::optional<std::string>> Database::set_pragma(std::string_view name, std::string_view value) {
  if (!is_identifier(name)) return unexpected(misuse("not a pragma name"));
  if (!is_identifier(value) && !is_signed_integer(value)) return unexpected(misuse("not a pragma value"));
  auto statement = prepare("PRAGMA " + std::string(name) + " = " + std::string(value));
  if (!statement) return unexpected(std::move(statement).error());
  return first_text(*statement);
}

Result<std::string> Database::set_journal_mode(std::string_view mode) {
  // SQLite does not wait for another connection's lock here: a change of mode that meets one (another program
  // opening the same new file) fails at once. It is tried again until the busy timeout has passed, as a statement
  // would wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms_);
  for (;;) {
    auto reported = set_pragma("journal_mode", mode);
    if (reported) return reported->value_or("");
    if (reported.error().primary_code() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
      return unexpected(std::move(reported).error());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Status Database::set_synchronous(std::string_view level) {
  auto result = set_pragma("synchronous", level);
  if (!result) return unexpected(std::move(result).error());
  return {};
}

Status Database::set_busy_timeout(int milliseconds) {
  if (db_ == nullptr) return unexpected(misuse("database is not open"));
  if (const int code = sqlite3_busy_timeout(db_, milliseconds); code != SQLITE_OK) {
    return unexpected(last_error(code));
  }
  busy_timeout_ms_ = std::max(milliseconds, 0);
  return {};
}

Result<int64_t> Database::user_version() {
  auto statement = prepare("PRAGMA user_version");
  if (!statement) return unexpected(std::move(statement).error());
  auto row = statement->step();
  if (!row) return unexpected(std::move(row).error());
  if (!*row) return unexpected(misuse("user_version gave no row"));
  return statement->column_int64(0);
}

Status Database::set_user_version(int64_t version) {
  // SQLite keeps a signed 32-bit header field; a wider value would be truncated silently.
  if (version < INT32_MIN || version > INT32_MAX) return unexpected(Error{SQLITE_RANGE, "user_version out of range"});
  auto result = set_pragma("user_version", std::to_string(version));
  if (!result) return unexpected(std::move(result).error());
  return {};
}

int64_t Database::changes() const { return db_ != nullptr ? sqlite3_changes64(db_) : 0; }

int64_t Database::last_insert_rowid() const { return db_ != nullptr ? sqlite3_last_insert_rowid(db_) : 0; }

bool Database::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

Result<Transaction> Database::begin(TransactionKind kind) {
  auto begun = run_cached(kind == TransactionKind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  if (!begun) return unexpected(std::move(begun).error());
  return Transaction(this);
}

Result<int64_t> migrate(Database& connection, std::span<const std::string_view> migrations) {
  auto transaction = connection.begin(TransactionKind::Immediate);
  if (!transaction) return unexpected(std::move(transaction).error());
  auto version = connection.user_version();
  if (!version) return unexpected(std::move(version).error());
  const auto known = static_cast<int64_t>(migrations.size());
  if (*version < 0 || *version > known) return *version;
  for (int64_t index = *version; index < known; ++index) {
    if (auto status = connection.execute_batch(std::string(migrations[static_cast<size_t>(index)])); !status) {
      return unexpected(std::move(status).error());
    }
    if (auto status = connection.set_user_version(index + 1); !status) return unexpected(std::move(status).error());
  }
  if (auto status = transaction->commit(); !status) return unexpected(std::move(status).error());
  return *version;
}

Error unknown_version(std::string_view what, int64_t version) {
  return Error{SQLITE_NOTADB, "unknown " + std::string(what) + " schema version " + std::to_string(version)};
}

// ---------------------------------------------------------------------------------------------------------------
// Transaction

Transaction::~Transaction() {
  if (db_ != nullptr && db_->in_transaction()) (void)db_->run_cached("ROLLBACK");
}

Status Transaction::commit() {
  if (db_ == nullptr) return unexpected(misuse("transaction already ended"));
  if (auto committed = db_->run_cached("COMMIT"); !committed) return unexpected(std::move(committed).error());
  db_ = nullptr;
  return {};
}

Status Transaction::rollback() {
  if (db_ == nullptr) return unexpected(misuse("transaction already ended"));
  Database* db = std::exchange(db_, nullptr);
  if (!db->in_transaction()) return {};  // SQLite already rolled back (after some errors it does)
  return db->run_cached("ROLLBACK");
}

}  // namespace quv::sqlite
