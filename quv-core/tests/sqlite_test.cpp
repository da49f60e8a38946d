#include "quv-core/sqlite/sqlite.hpp"
#include "quv-core/sqlite/checkpointer.hpp"
#include "quv-core/sync/thread.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>

namespace quv::sqlite {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quv-sqlite-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

Database open_memory() {
  auto db = Database::open(":memory:");
  EXPECT_TRUE(db) << db.error().text();
  return std::move(*db);
}

int64_t count_rows(Database& db, const char* table) {
  auto statement = db.prepare(std::string("SELECT count(*) FROM ") + table);
  EXPECT_TRUE(statement);
  EXPECT_TRUE(*statement->step());
  return *statement->column_int64(0);
}

TEST(SqliteOpen, ModesDecideWhetherFilesAreCreatedAndWritten) {
  TempDir dir;
  const std::string path = dir.file("a.sqlite3");

  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    auto missing = Database::open(path, mode);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().primary_code(), SQLITE_CANTOPEN);
    EXPECT_FALSE(fs::exists(path));
  }

  {
    auto created = Database::open(path, OpenMode::ReadWriteCreate);
    ASSERT_TRUE(created) << created.error().text();
    ASSERT_TRUE(created->execute("CREATE TABLE t (x INTEGER) STRICT"));
  }
  ASSERT_TRUE(fs::exists(path));

  auto read_only = Database::open(path, OpenMode::ReadOnly);
  ASSERT_TRUE(read_only);
  auto refused = read_only->execute("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().primary_code(), SQLITE_READONLY);

  auto read_write = Database::open(path, OpenMode::ReadWrite);
  ASSERT_TRUE(read_write);
  EXPECT_EQ(*read_write->execute("INSERT INTO t VALUES (1)"), 1);
}

TEST(SqliteOpen, ReportsExtendedResultCodes) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (id TEXT NOT NULL UNIQUE) STRICT"));
  ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", {"a"}));
  auto duplicate = db.execute("INSERT INTO t VALUES (?1)", {"a"});
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().code, SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EQ(duplicate.error().text(), "UNIQUE constraint failed: t.id");
}

TEST(SqlitePragma, SetsAndReadsConnectionSettings) {
  TempDir dir;
  auto db = Database::open(dir.file("p.sqlite3"));
  ASSERT_TRUE(db);
  EXPECT_EQ(*db->set_journal_mode("WAL"), "wal");
  EXPECT_EQ(**db->pragma("journal_mode"), "wal");
  ASSERT_TRUE(db->set_synchronous("NORMAL"));
  EXPECT_EQ(**db->pragma("synchronous"), "1");
  ASSERT_TRUE(db->set_busy_timeout(5000));
  EXPECT_EQ(**db->pragma("busy_timeout"), "5000");

  EXPECT_EQ(*db->user_version(), 0);
  for (int64_t version : {2, -1, 7}) {
    ASSERT_TRUE(db->set_user_version(version));
    EXPECT_EQ(*db->user_version(), version);
  }
  EXPECT_FALSE(db->set_user_version(int64_t{1} << 40));
  EXPECT_EQ(*db->user_version(), 7);

  // An in-memory database cannot use write-ahead logging; the reported mode tells so, it is not an error.
  Database memory = open_memory();
  EXPECT_EQ(*memory.set_journal_mode("WAL"), "memory");
}

TEST(SqlitePragma, RefusesNamesAndValuesThatAreNotPlainWords) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (x INTEGER)"));
  const std::pair<const char*, const char*> refused[] = {
      {"user_version", "1; DROP TABLE t"},
      {"journal_mode", "WAL --"},
      {"journal_mode", "'wal'"},
      {"user_version = 1; DROP TABLE t; --", "1"},
      {"", "1"},
      {"user_version", ""},
      {"user_version", "1.5"},
  };
  for (const auto& [name, value] : refused) {
    auto result = db.set_pragma(name, value);
    ASSERT_FALSE(result) << name << " = " << value;
    EXPECT_EQ(result.error().code, SQLITE_MISUSE);
  }
  EXPECT_FALSE(db.pragma("table_info(t)"));
  EXPECT_EQ(count_rows(db, "t"), 0);  // the table survived
  EXPECT_EQ(*db.user_version(), 0);
}

TEST(SqliteStatement, BindsNumberedParametersAndReadsTypedColumns) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE v (i INTEGER, r REAL, t TEXT, b BLOB, n TEXT) STRICT"));
  const std::vector<std::byte> blob = {std::byte{0}, std::byte{0xff}, std::byte{7}};
  const std::string text_with_nul("a\0b\xc3\xa9", 5);
  const int64_t big = std::numeric_limits<int64_t>::min();
  // Parameters bound by number, in an order other than the columns'.
  ASSERT_TRUE(db.execute("INSERT INTO v (n, b, t, r, i) VALUES (?5, ?4, ?3, ?2, ?1)",
                         {big, 2.5, text_with_nul, blob, nullptr}));
  EXPECT_EQ(db.last_insert_rowid(), 1);

  auto statement = db.prepare("SELECT i, r, t, b, n FROM v");
  ASSERT_TRUE(statement);
  ASSERT_TRUE(*statement->step());
  EXPECT_EQ(statement->column_count(), 5);
  EXPECT_EQ(*statement->column_int64(0), big);
  EXPECT_EQ(*statement->column_double(1), 2.5);
  EXPECT_EQ(*statement->column_text(2), text_with_nul);
  EXPECT_EQ(*statement->column_blob(3), blob);
  EXPECT_TRUE(statement->column_is_null(4));
  EXPECT_EQ(*statement->column_optional_text(4), std::nullopt);
  EXPECT_EQ(*statement->column_optional_int64(0), big);
  EXPECT_FALSE(*statement->step());

  // The same statement runs again after a reset, with new bindings.
  auto select = db.prepare("SELECT ?1 || ?2");
  ASSERT_TRUE(select);
  for (const auto& [a, b] : {std::pair{"x", "y"}, std::pair{"1", "2"}}) {
    ASSERT_TRUE(select->reset());
    ASSERT_TRUE(select->bind_all({a, b}));
    ASSERT_TRUE(*select->step());
    EXPECT_EQ(*select->column_text(0), std::string(a) + b);
  }
}

TEST(SqliteStatement, EmptyBlobStaysABlob) {
  Database db = open_memory();
  auto statement = db.prepare("SELECT typeof(?1), length(?1)");
  ASSERT_TRUE(statement);
  ASSERT_TRUE(statement->bind(1, std::vector<std::byte>{}));
  ASSERT_TRUE(*statement->step());
  EXPECT_EQ(*statement->column_text(0), "blob");
  EXPECT_EQ(*statement->column_int64(1), 0);
}

TEST(SqliteStatement, RefusesColumnsOfAnotherType) {
  Database db = open_memory();
  auto statement = db.prepare("SELECT 1, 1.5, 'text', x'00', NULL, CAST(x'ff' AS TEXT)");
  ASSERT_TRUE(statement);
  ASSERT_TRUE(*statement->step());
  // column, whether int64 / double / text / blob succeed
  const struct {
    int column;
    bool integer, real, text, blob;
  } cases[] = {
      {0, true, true, false, false},    {1, false, true, false, false}, {2, false, false, true, false},
      {3, false, false, false, true},   {4, false, false, false, false},
      {5, false, false, false, false},  // text, but not UTF-8
      {6, false, false, false, false},  // no such column
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statement->column_int64(c.column).has_value(), c.integer) << c.column;
    EXPECT_EQ(statement->column_double(c.column).has_value(), c.real) << c.column;
    EXPECT_EQ(statement->column_text(c.column).has_value(), c.text) << c.column;
    EXPECT_EQ(statement->column_blob(c.column).has_value(), c.blob) << c.column;
  }
  EXPECT_EQ(statement->column_text(0).error().code, SQLITE_MISMATCH);
  EXPECT_EQ(statement->column_text(0).error().text(), "column 0 holds integer, not text");
  // Optional reads accept NULL but still refuse other types.
  EXPECT_FALSE(statement->column_optional_int64(2));
  EXPECT_FALSE(statement->column_optional_text(0));
  EXPECT_FALSE(statement->column_optional_text(5));
}

TEST(SqliteStatement, StrictTablesRefuseWrongTypes) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE e (seq INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL) STRICT"));
  auto refused = db.execute("INSERT INTO e (at) VALUES (?1)", {"soon"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, SQLITE_CONSTRAINT_DATATYPE);
  // Text that reads as an integer is converted, as SQLite's STRICT rules allow.
  EXPECT_TRUE(db.execute("INSERT INTO e (at) VALUES (?1)", {"12"}));
}

TEST(SqliteStatement, ChangesAndRowidsFollowTheLastStatement) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE e (seq INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT) STRICT"));
  for (const char* v : {"a", "b", "c"}) ASSERT_TRUE(db.execute("INSERT INTO e (v) VALUES (?1)", {v}));
  EXPECT_EQ(db.last_insert_rowid(), 3);
  EXPECT_EQ(*db.execute("DELETE FROM e WHERE seq >= ?1", {2}), 2);
  EXPECT_EQ(db.changes(), 2);
  EXPECT_EQ(*db.execute("UPDATE e SET v = 'z' WHERE seq = 99"), 0);
  // AUTOINCREMENT never hands out a deleted number again.
  ASSERT_TRUE(db.execute("INSERT INTO e (v) VALUES ('d')"));
  EXPECT_EQ(db.last_insert_rowid(), 4);
}

TEST(SqliteStatement, RefusesMisuse) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (x INTEGER)"));
  const struct {
    const char* sql;
    int code;
  } cases[] = {
      {"SELECT 1", SQLITE_MISUSE},                         // a query run as a change
      {"DELETE FROM t; DROP TABLE t", SQLITE_MISUSE},      // two statements
      {"  -- nothing but a comment\n", SQLITE_MISUSE},     // no statement
      {"SELEC 1", SQLITE_ERROR},                           // syntax
      {"INSERT INTO t VALUES (?1)", SQLITE_RANGE},         // too few parameters
  };
  for (const auto& c : cases) {
    auto result = db.execute(c.sql);
    ASSERT_FALSE(result) << c.sql;
    EXPECT_EQ(result.error().code, c.code) << c.sql << ": " << result.error().text();
  }
  EXPECT_FALSE(db.execute("INSERT INTO t VALUES (?1)", {1, 2}));
  EXPECT_EQ(count_rows(db, "t"), 0);
  // Trailing comments and whitespace are not a second statement.
  EXPECT_TRUE(db.execute("DELETE FROM t; -- done\n /* really */ "));
}

TEST(SqliteTransaction, RollsBackUnlessCommitted) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (x INTEGER)"));
  for (TransactionKind kind : {TransactionKind::Deferred, TransactionKind::Immediate}) {
    {
      auto transaction = db.begin(kind);
      ASSERT_TRUE(transaction);
      EXPECT_TRUE(db.in_transaction());
      ASSERT_TRUE(db.execute("INSERT INTO t VALUES (1)"));
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count_rows(db, "t"), 0);
    {
      auto transaction = db.begin(kind);
      ASSERT_TRUE(db.execute("INSERT INTO t VALUES (1)"));
      ASSERT_TRUE(transaction->commit());
      EXPECT_FALSE(transaction->active());
    }
    EXPECT_EQ(count_rows(db, "t"), 1);
    ASSERT_TRUE(db.execute("DELETE FROM t"));
  }
  // An explicit rollback ends the guard; a second one is refused, not run.
  auto transaction = db.begin();
  ASSERT_TRUE(transaction->rollback());
  EXPECT_FALSE(transaction->rollback());
  EXPECT_FALSE(transaction->commit());
  // A nested BEGIN is an error from SQLite, and the outer transaction is untouched.
  auto outer = db.begin();
  EXPECT_FALSE(db.begin());
  EXPECT_TRUE(db.in_transaction());
}

TEST(SqliteCachedStatement, EachLeaseStartsAsFreshlyPreparedAndMovingKeepsTheCache) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (x INTEGER)"));
  ASSERT_TRUE(db.execute("INSERT INTO t VALUES (1), (2), (3)"));
  constexpr std::string_view kSelect = "SELECT x FROM t WHERE x >= ?1 ORDER BY x";
  {
    auto lease = db.cached(kSelect);
    ASSERT_TRUE(lease);
    ASSERT_TRUE((*lease)->bind(1, 2));
    ASSERT_TRUE(*(*lease)->step());
    EXPECT_EQ(*(*lease)->column_int64(0), 2);
  }  // given back in the middle of its rows
  {
    auto lease = db.cached(kSelect);
    ASSERT_TRUE((*lease)->bind(1, 1));
    ASSERT_TRUE(*(*lease)->step());
    EXPECT_EQ(*(*lease)->column_int64(0), 1);  // from the first row again
  }
  ASSERT_TRUE(db.execute("INSERT INTO t VALUES (4)"));
  Database moved = open_memory();
  moved = std::move(db);
  auto lease = moved.cached(kSelect);
  ASSERT_TRUE(lease);
  // No binding left over: NULL compares as nothing, so no row.
  EXPECT_FALSE(*(*lease)->step());
  ASSERT_TRUE((*lease)->reset());
  ASSERT_TRUE((*lease)->bind(1, 4));
  ASSERT_TRUE(*(*lease)->step());
  EXPECT_EQ(*(*lease)->column_int64(0), 4);
}

TEST(SqliteTransaction, FailedMigrationKeepsTheOldVersion) {
  TempDir dir;
  const std::string path = dir.file("m.sqlite3");
  {
    auto db = Database::open(path);
    ASSERT_TRUE(db->execute_batch("CREATE TABLE a (x INTEGER) STRICT; CREATE TABLE b (y TEXT) STRICT;"));
    ASSERT_TRUE(db->set_user_version(1));
  }
  auto db = Database::open(path);
  ASSERT_TRUE(db);
  {
    auto transaction = db->begin();
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(db->execute_batch("CREATE TABLE c (z INTEGER);"));
    ASSERT_TRUE(db->set_user_version(2));
    auto failed = db->execute_batch("CREATE TABLE d (k TEXT); CREATE TABLE b (again TEXT);");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "table b already exists");
  }
  EXPECT_EQ(*db->user_version(), 1);
  auto tables = db->prepare("SELECT count(*) FROM sqlite_schema WHERE name IN ('c', 'd')");
  ASSERT_TRUE(*tables->step());
  EXPECT_EQ(*tables->column_int64(0), 0);
}

// Two connections to one new file in write-ahead logging, as two programs would have it.
std::pair<std::optional<Database>, std::optional<Database>> two_connections(const TempDir& dir) {
  const std::string path = dir.file("shared.sqlite3");
  auto first = Database::open(path);
  auto second = Database::open(path);
  EXPECT_TRUE(first && second);
  EXPECT_TRUE(first && first->set_journal_mode("WAL"));
  return {first ? std::optional<Database>(std::move(*first)) : std::nullopt,
          second ? std::optional<Database>(std::move(*second)) : std::nullopt};
}

const std::string_view kTwoMigrations[] = {"CREATE TABLE a (x INTEGER);", "ALTER TABLE a ADD COLUMN y INTEGER;"};

std::vector<std::string> columns_of_a(Database& db) {
  auto statement = db.prepare("SELECT name FROM pragma_table_info('a') ORDER BY cid");
  std::vector<std::string> names;
  while (*statement->step()) names.push_back(*statement->column_text(0));
  return names;
}

TEST(SqliteMigrate, RunsTheMigrationsAfterTheVersionFoundAndLeavesOthersAlone) {
  const struct {
    int64_t version;
    std::vector<std::string> columns_after;  // of table a, made by hand up to the version
    int64_t version_after;
  } cases[] = {
      {0, {"x", "y"}, 2},
      {1, {"x", "y"}, 2},
      {2, {"x", "y"}, 2},
      {3, {"x", "y"}, 3},   // a newer program's file: nothing runs
      {-1, {}, -1},         // never written by these migrations: nothing runs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Database db = open_memory();
    for (int64_t i = 0; i < std::clamp<int64_t>(c.version, 0, 2); ++i) {
      ASSERT_TRUE(db.execute_batch(std::string(kTwoMigrations[i])));
    }
    ASSERT_TRUE(db.set_user_version(c.version));
    auto found = migrate(db, kTwoMigrations);
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(*found, c.version);
    EXPECT_EQ(*db.user_version(), c.version_after);
    EXPECT_EQ(columns_of_a(db), c.columns_after);
    EXPECT_FALSE(db.in_transaction());
  }
}

TEST(SqliteMigrate, AFailingMigrationUndoesEveryMigrationOfTheCall) {
  Database db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE b (z INTEGER)"));
  const std::string_view migrations[] = {"CREATE TABLE a (x INTEGER);", "CREATE TABLE b (again INTEGER);"};
  auto found = migrate(db, migrations);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().text(), "table b already exists");
  EXPECT_EQ(*db.user_version(), 0);
  EXPECT_TRUE(columns_of_a(db).empty());
  EXPECT_FALSE(db.in_transaction());
}

// The version is read under the write lock: a connection that comes while another migrates waits for it (within
// its busy timeout) and then finds the file at the new version, with nothing left to run.
TEST(SqliteMigrate, ASecondConnectionWaitsForTheFirstsMigrationAndRunsNothing) {
  TempDir dir;
  auto [first, second] = two_connections(dir);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(second->set_busy_timeout(5'000));
  auto transaction = first->begin(TransactionKind::Immediate);
  ASSERT_TRUE(transaction);
  ASSERT_TRUE(first->execute_batch(std::string(kTwoMigrations[0]) + std::string(kTwoMigrations[1])));
  ASSERT_TRUE(first->set_user_version(2));
  std::optional<Result<int64_t>> found;
  std::thread opener([&] { found.emplace(migrate(*second, kTwoMigrations)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(transaction->commit());
  opener.join();
  ASSERT_TRUE(*found) << (*found).error().text();
  EXPECT_EQ(**found, 2);
  EXPECT_EQ(columns_of_a(*second), (std::vector<std::string>{"x", "y"}));
}

// SQLite fails a change of journal mode at once when another connection holds a lock; the wrapper waits for it
// within the busy timeout, as for a statement, so that two programs making the same new file both get there.
TEST(SqlitePragma, ASwitchToWriteAheadLoggingWaitsForAnotherConnectionsWrite) {
  TempDir dir;
  const std::string path = dir.file("j.sqlite3");
  auto first = Database::open(path);
  auto second = Database::open(path);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->execute("CREATE TABLE t (x INTEGER)"));
  auto transaction = first->begin(TransactionKind::Immediate);
  ASSERT_TRUE(transaction);
  ASSERT_TRUE(first->execute("INSERT INTO t VALUES (1)"));

  auto refused = second->set_journal_mode("WAL");  // no busy timeout: no wait
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().primary_code(), SQLITE_BUSY);

  ASSERT_TRUE(second->set_busy_timeout(5'000));
  // Each try of the switch reads the file under a shared lock, which the commit's exclusive lock must wait out: on a
  // loaded machine the commit can meet one of those tries.
  ASSERT_TRUE(first->set_busy_timeout(5'000));
  std::optional<Result<std::string>> mode;
  {
    std::jthread switcher([&] { mode.emplace(second->set_journal_mode("WAL")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(transaction->commit());
  }
  ASSERT_TRUE(*mode) << (*mode).error().text();
  EXPECT_EQ(**mode, "wal");
  EXPECT_EQ(count_rows(*second, "t"), 1);
}

TEST(SqliteTransaction, ImmediateTakesTheWriteLockAtOnce) {
  TempDir dir;
  auto [first, second] = two_connections(dir);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->execute("CREATE TABLE t (x INTEGER)"));
  ASSERT_TRUE(second->set_busy_timeout(0));

  {
    auto deferred = first->begin(TransactionKind::Deferred);
    ASSERT_TRUE(deferred);
    auto other = second->begin(TransactionKind::Immediate);  // a deferred transaction holds no lock yet
    ASSERT_TRUE(other);
  }
  auto immediate = first->begin(TransactionKind::Immediate);
  ASSERT_TRUE(immediate);
  auto blocked = second->begin(TransactionKind::Immediate);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().primary_code(), SQLITE_BUSY);
  EXPECT_FALSE(second->in_transaction());
  // Readers still read in WAL mode.
  EXPECT_EQ(count_rows(*second, "t"), 0);
}

size_t checkpoint_threads() {
  const auto names = sync::running_thread_names();
  return static_cast<size_t>(std::count(names.begin(), names.end(), "quv-checkpoint"));
}

// Waits up to five seconds for `done`.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(SqliteCheckpoint, TheLogIsCopiedOnItsOwnThreadAndClosingEndsIt) {
  TempDir dir;
  const std::string path = dir.file("log.sqlite3");
  {
    auto opened = Database::open(path);
    ASSERT_TRUE(opened) << opened.error().text();
    ASSERT_EQ(*opened->set_journal_mode("WAL"), "wal");
    ASSERT_TRUE(opened->set_synchronous("NORMAL"));
    checkpoint_in_background(*opened, 16);
    // The hook must survive the connection being moved.
    Database db = std::move(*opened);
    ASSERT_TRUE(db.execute("CREATE TABLE t (x BLOB) STRICT"));
    EXPECT_EQ(checkpoint_threads(), 0u) << "a log under the threshold starts nothing";
    const auto file_size = fs::file_size(path);

    const std::vector<std::byte> blob(2'000, std::byte{7});
    {
      auto transaction = db.begin(TransactionKind::Immediate);
      ASSERT_TRUE(transaction);
      for (int i = 0; i < 40; ++i) ASSERT_TRUE(db.execute("INSERT INTO t (x) VALUES (?1)", {blob}));
      ASSERT_TRUE(transaction->commit());
    }
    EXPECT_EQ(checkpoint_threads(), 1u);
    // Only a checkpoint writes pages into the database file itself.
    EXPECT_TRUE(eventually([&] { return fs::file_size(path) > file_size; }));

    // Commits go on while the checkpoint thread works; none is lost.
    for (int round = 0; round < 20; ++round) {
      auto transaction = db.begin(TransactionKind::Immediate);
      ASSERT_TRUE(transaction);
      for (int i = 0; i < 10; ++i) ASSERT_TRUE(db.execute("INSERT INTO t (x) VALUES (?1)", {blob}));
      ASSERT_TRUE(transaction->commit());
    }
    EXPECT_EQ(count_rows(db, "t"), 240);
    EXPECT_EQ(checkpoint_threads(), 1u);
  }
  EXPECT_EQ(checkpoint_threads(), 0u);
  EXPECT_FALSE(fs::exists(path + "-wal")) << "the last connection to close folds the log in and removes it";
  auto reopened = Database::open(path, OpenMode::ReadOnly);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(count_rows(*reopened, "t"), 240);
}

TEST(SqliteCheckpoint, AConnectionWithoutAFileIsLeftAsItIs) {
  Database db = open_memory();
  checkpoint_in_background(db, 1);
  ASSERT_TRUE(db.execute("CREATE TABLE t (x INTEGER) STRICT"));
  ASSERT_TRUE(db.execute("INSERT INTO t (x) VALUES (1)"));
  EXPECT_EQ(checkpoint_threads(), 0u);
}

}  // namespace
}  // namespace quv::sqlite
