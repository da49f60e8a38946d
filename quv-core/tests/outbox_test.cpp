#include "quv-core/outbox/outbox.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "outbox_fixture.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/testing/at_once.hpp"

namespace quv {
namespace {

using testing::at_once;
using testing::fresh_directory;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

sqlite::Database raw(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  auto db = sqlite::Database::open((directory / kOutboxFileName).string());
  EXPECT_TRUE(db);
  return std::move(*db);
}

std::string pragma(sqlite::Database& db, std::string_view name) { return db.pragma(name).value().value_or(""); }

std::vector<std::string> schema_names(sqlite::Database& db) {
  auto statement = db.prepare("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
  std::vector<std::string> names;
  while (*statement->step()) names.push_back(*statement->column_text(0));
  return names;
}

const std::vector<std::string> kSchemaNames = {"outbox_events", "outbox_events_set_aside", "outbox_events_waiting",
                                               "outbox_meta"};

// One column of what SQLite explains of `sql`: with "EXPLAIN" the opcodes of its program (column 1), with
// "EXPLAIN QUERY PLAN" the steps of its plan (column 3).
std::vector<std::string> explained(sqlite::Database& db, std::string_view explain, int column, std::string_view sql) {
  auto statement = db.prepare(std::string(explain) + " " + std::string(sql));
  EXPECT_TRUE(statement) << statement.error().text();
  std::vector<std::string> lines;
  while (statement && *statement->step()) lines.push_back(*statement->column_text(column));
  return lines;
}
std::vector<std::string> opcodes(sqlite::Database& db, std::string_view sql) { return explained(db, "EXPLAIN", 1, sql); }
std::vector<std::string> query_plan(sqlite::Database& db, std::string_view sql) {
  return explained(db, "EXPLAIN QUERY PLAN", 3, sql);
}

TEST(OpenOutbox, CreatesDirectoryFileAndSchemaWithTheConnectionSettings) {
  const auto directory = fresh_directory("a/b/c");
  auto outbox = open_outbox(directory);
  ASSERT_TRUE(outbox) << outbox.error().text();
  EXPECT_TRUE(std::filesystem::exists(directory / "outbox.sqlite3"));
  auto guard = outbox->lock();
  ASSERT_FALSE(guard.poisoned());
  sqlite::Database& db = guard->connection;
  EXPECT_EQ(*db.user_version(), kOutboxSchemaVersion);
  EXPECT_EQ(pragma(db, "journal_mode"), "wal");
  EXPECT_EQ(pragma(db, "synchronous"), "1");  // NORMAL
  EXPECT_EQ(pragma(db, "busy_timeout"), "5000");
  EXPECT_EQ(schema_names(db), kSchemaNames);
  EXPECT_FALSE(guard->id_clock.last_ms);
  // The folder, and the database with the log and index its schema's writes left, are the owner's only.
  EXPECT_EQ(std::filesystem::status(directory).permissions(), std::filesystem::perms::owner_all);
  for (const char* name : {"outbox.sqlite3", "outbox.sqlite3-wal", "outbox.sqlite3-shm"}) {
    EXPECT_EQ(std::filesystem::status(directory / name).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << name;
  }
}

// An earlier build's data folder (0755) and outbox (0644, with its log left over): opening makes them owner-only,
// and the log SQLite writes from then on takes the file's new mode.
TEST(OpenOutbox, AnEarlierBuildsFolderAndFilesBecomeOwnerOnly) {
  namespace fs = std::filesystem;
  const auto directory = fresh_directory("earlier");
  {
    fs::create_directories(directory);
    auto db = sqlite::Database::open((directory / "outbox.sqlite3").string());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->set_journal_mode("WAL"));
    ASSERT_TRUE(db->execute_batch("CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
  }
  const auto shared_file = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(directory / "outbox.sqlite3", shared_file);
  auto outbox = open_outbox(directory);
  ASSERT_TRUE(outbox) << outbox.error().text();
  EXPECT_EQ(fs::status(directory).permissions(), fs::perms::owner_all);
  for (const char* name : {"outbox.sqlite3", "outbox.sqlite3-wal", "outbox.sqlite3-shm"}) {
    ASSERT_TRUE(fs::exists(directory / name)) << name;
    EXPECT_EQ(fs::status(directory / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
  }
}

// A file as a program of schema `version` left it, in write-ahead logging as every program kept it: one event
// from version 1 on, its owner from version 2 on.
void write_old_outbox(const std::filesystem::path& directory, int64_t version) {
  auto db = raw(directory);
  ASSERT_TRUE(db.set_journal_mode("WAL"));
  for (int64_t i = 0; i < version; ++i) ASSERT_TRUE(db.execute_batch(std::string(kOutboxMigrations[i])));
  if (version >= 1) {
    ASSERT_TRUE(db.execute("INSERT INTO outbox_events (id, source, started_at_ms, duration_ms, data, "
                           "created_at_ms) VALUES ('e1', 'desktop_afk', 1, 2, '{\"status\":\"afk\"}', 3)"));
  }
  if (version >= 2) {
    ASSERT_TRUE(db.execute("INSERT INTO outbox_meta VALUES ('owner', 'u1')"));
  }
  ASSERT_TRUE(db.set_user_version(version));
}

// What every older file has become once opened: the current schema with its rows and owner, the event still
// waiting for the upload.
void expect_migrated(OutboxDb& outbox, int64_t version) {
  sqlite::Database& db = outbox.connection;
  EXPECT_EQ(*db.user_version(), kOutboxSchemaVersion);
  EXPECT_EQ(pragma(db, "journal_mode"), "wal");
  EXPECT_EQ(schema_names(db), kSchemaNames);
  auto rows = db.prepare("SELECT COUNT(*) FROM outbox_events");
  ASSERT_TRUE(*rows->step());
  EXPECT_EQ(*rows->column_int64(0), version >= 1 ? 1 : 0);
  EXPECT_EQ(*outbox_owner(db), version >= 2 ? std::optional<std::string>("u1") : std::nullopt);
  EXPECT_EQ(*outbox_pending_count(outbox), version >= 1 ? 1 : 0);
  // The count reads the index of waiting rows alone: SQLite names the index, and its program reads no column of
  // any row (the seek into the table it prepares is deferred until a column is read, and none is).
  EXPECT_EQ(query_plan(db, outbox_sql::kPendingCount),
            std::vector<std::string>{"SCAN outbox_events USING INDEX outbox_events_waiting"});
  EXPECT_THAT(opcodes(db, outbox_sql::kPendingCount), ::testing::Not(::testing::Contains("Column")));
  // The batch read walks the same index in order.
  EXPECT_EQ(query_plan(db, outbox_sql::kPendingBatch),
            std::vector<std::string>{"SEARCH outbox_events USING INDEX outbox_events_waiting (seq>?)"});
}

TEST(OpenOutbox, MigratesOlderFilesKeepingTheirRows) {
  for (int64_t version = 0; version <= kOutboxSchemaVersion; ++version) {
    SCOPED_TRACE(version);
    const auto directory = fresh_directory("data");
    write_old_outbox(directory, version);
    auto outbox = open_outbox(directory);
    ASSERT_TRUE(outbox) << outbox.error().text();
    auto guard = outbox->lock();
    expect_migrated(*guard, version);
    if (version >= 2) {
      // An earlier file's event starts its count of lone refusals from nothing.
      const int64_t seq = (*outbox_pending_batch(*guard, "u1", 1)).front().seq;
      EXPECT_EQ(**outbox_count_lone_refusal(*guard, "u1", seq, 42), (LoneRefusals{1, 42}));
    }
  }
}

// Two programs (a second start racing the first, a program and a tool) open the same old file at the same moment.
// The one that migrates second finds the work done rather than adding the same column again. Version 0 is no file
// at all: both make it, and the one that switches it to write-ahead logging second waits for the first.
TEST(OpenOutbox, TwoOpenersOfAnOlderFileBothSucceed) {
  for (int64_t version = 0; version < kOutboxSchemaVersion; ++version) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      SCOPED_TRACE(::testing::Message() << "version " << version << ", attempt " << attempt);
      const auto directory = fresh_directory("data");
      if (version > 0) write_old_outbox(directory, version);
      for (auto& outbox : at_once(2, [&] { return open_outbox(directory); })) {
        ASSERT_TRUE(outbox) << outbox.error().text();
        auto guard = outbox->lock();
        expect_migrated(*guard, version);
      }
    }
  }
}

// The count of an event's lone refusals is the file's, not the program's: a program started again goes on from it.
TEST(OpenOutbox, LoneRefusalsSurviveReopening) {
  const auto directory = fresh_directory("data");
  int64_t seq = 0;
  {
    auto outbox = open_outbox(directory);
    ASSERT_TRUE(outbox) << outbox.error().text();
    auto guard = outbox->lock();
    ASSERT_TRUE(outbox_claim(*guard, "u1"));
    ASSERT_TRUE(outbox_insert(*guard, "u1", std::vector{testing::afk(testing::kStartMs)}));
    seq = (*outbox_pending_batch(*guard, "u1", 1)).front().seq;
    ASSERT_TRUE(outbox_count_lone_refusal(*guard, "u1", seq, testing::kStartMs));
    ASSERT_TRUE(outbox_count_lone_refusal(*guard, "u1", seq, testing::kStartMs + 60'000));
  }
  auto outbox = open_outbox(directory);
  ASSERT_TRUE(outbox) << outbox.error().text();
  auto guard = outbox->lock();
  EXPECT_EQ(**outbox_count_lone_refusal(*guard, "u1", seq, testing::kStartMs + 1'800'000),
            (LoneRefusals{3, testing::kStartMs}));
}

TEST(OpenOutbox, RefusesAVersionItCannotMigrateAndLeavesTheFileUntouched) {
  const struct {
    int64_t version;
    OutboxError::Kind kind;
    const char* text;
  } cases[] = {
      {6, OutboxError::Kind::SchemaTooNew, "outbox schema 6 is newer than this build's 5"},
      {-1, OutboxError::Kind::Sqlite, "outbox database: unknown outbox schema version -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto directory = fresh_directory("data");
    {
      auto db = raw(directory);
      ASSERT_TRUE(db.execute("CREATE TABLE future (x TEXT)"));
      ASSERT_TRUE(db.execute("INSERT INTO future VALUES ('kept')"));
      ASSERT_TRUE(db.set_user_version(c.version));
    }
    const std::string before = read_file(directory / kOutboxFileName);
    auto outbox = open_outbox(directory);
    ASSERT_FALSE(outbox);
    const auto* error = std::get_if<OutboxError>(&outbox.error().cause);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), c.kind);
    if (c.kind == OutboxError::Kind::SchemaTooNew) {
      EXPECT_EQ(std::get<SchemaTooNew>(error->payload), (SchemaTooNew{6, 5}));
    }
    EXPECT_EQ(outbox.error().text(), c.text);
    EXPECT_EQ(read_file(directory / kOutboxFileName), before);
    EXPECT_FALSE(std::filesystem::exists(directory / "outbox.sqlite3-wal"));
  }
}

TEST(OpenOutbox, AFailedMigrationUndoesEveryMigrationOfTheOpen) {
  const auto directory = fresh_directory("data");
  {
    // A stray table of the second migration's name makes that migration fail after the first has run.
    auto db = raw(directory);
    ASSERT_TRUE(db.execute("CREATE TABLE outbox_meta (x TEXT)"));
  }
  auto outbox = open_outbox(directory);
  ASSERT_FALSE(outbox);
  const auto* error = std::get_if<OutboxError>(&outbox.error().cause);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), OutboxError::Kind::Sqlite);
  EXPECT_EQ(outbox.error().text().rfind("outbox database: ", 0), 0u) << outbox.error().text();
  auto db = raw(directory);
  EXPECT_EQ(*db.user_version(), 0);
  EXPECT_EQ(schema_names(db), std::vector<std::string>{"outbox_meta"});
}

TEST(OpenOutbox, ReportsADirectoryThatCannotBeMade) {
  const auto directory = fresh_directory("data");
  std::filesystem::create_directories(directory.parent_path());
  std::ofstream(directory) << "a file where the directory should be";
  auto outbox = open_outbox(directory / "inner");
  ASSERT_FALSE(outbox);
  EXPECT_TRUE(std::holds_alternative<std::error_code>(outbox.error().cause));
  EXPECT_EQ(outbox.error().text().rfind("application data directory: ", 0), 0u) << outbox.error().text();
}

TEST(OutboxError, HasTheDisplayAndDebugTexts) {
  const struct {
    OutboxError error;
    const char* text;
    const char* debug;
  } cases[] = {
      {OutboxError{sqlite::Error{1, "no such table: x"}}, "outbox database: no such table: x",
       R"(Sqlite { code: 1, message: "no such table: x" })"},
      {OutboxError{json::Error{json::ErrorKind::MissingKey, "missing key `status`"}},
       "outbox JSON: missing key `status`", R"(Json("missing key `status`"))"},
      {OutboxError{InvalidEvent::MonitorOutOfRange}, "event not stored: monitor is outside 1-16",
       "Invalid(MonitorOutOfRange)"},
      {OutboxError{SchemaTooNew{3, 2}}, "outbox schema 3 is newer than this build's 2",
       "SchemaTooNew { found: 3, known: 2 }"},
      {OutboxError{NotOwner{}}, "the outbox belongs to another session", "NotOwner"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outbox_error_text(c.error), c.text);
    EXPECT_EQ(outbox_error_debug(c.error), c.debug);
  }
}

class OutboxHandleTest : public testing::OutboxTest {};

TEST_F(OutboxHandleTest, OwnerIsAbsentUntilClaimed) {
  EXPECT_EQ(*outbox_owner(db().connection), std::nullopt);
  claim("user-1");
  EXPECT_EQ(*outbox_owner(db().connection), "user-1");
}

TEST_F(OutboxHandleTest, CopiesShareOneLockThatAnEscapingErrorPoisons) {
  const Outbox copy = *outbox;
  {
    auto guard = copy.lock();
    EXPECT_FALSE(guard.poisoned());
    EXPECT_TRUE(outbox_claim(*guard, "user-1"));
  }
  EXPECT_EQ(*outbox->with([](OutboxDb& db) { return *outbox_owner(db.connection); }), "user-1");
  EXPECT_THROW((void)copy.with([](OutboxDb&) -> int { throw std::runtime_error("failed mid-operation"); }),
               std::runtime_error);
  EXPECT_TRUE(outbox->lock().poisoned());
  EXPECT_FALSE(outbox->with([](OutboxDb&) { return 1; }));
}

TEST_F(OutboxHandleTest, InsertsFromSeveralThreadsGetIdsInStoredOrder) {
  claim("user-1");
  release();
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        auto stored = outbox->with([&](OutboxDb& db) {
          return outbox_insert(db, "user-1", std::vector<NewEvent>{testing::afk(t * 1000 + i)});
        });
        ASSERT_TRUE(stored && *stored);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto statement = db().connection.prepare("SELECT id FROM outbox_events ORDER BY seq");
  std::vector<std::string> ids;
  while (*statement->step()) ids.push_back(*statement->column_text(0));
  ASSERT_EQ(ids.size(), 150u);
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << i;
}

}  // namespace
}  // namespace quv
