// The event outbox on a real file beside raw SQLite doing the same work on the same table with the same settings
// (write-ahead logging, synchronous NORMAL, the same busy timeout) and the same statements: one event stored as the
// tracker stores it, 500 stored at once, an upload pass that takes a 500-row batch and marks it uploaded, and the
// count of waiting events the tracker's status reads; the last two with 500, 10,000 and 100,000 events waiting.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "quv-core/events/event_json.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "side_by_side.hpp"

namespace {

std::filesystem::path bench_directory(const std::string& name) {
  auto directory = std::filesystem::temp_directory_path() /
                   ("quv-bench-outbox-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(directory);
  return directory;
}

struct BenchOutbox {
  std::filesystem::path directory;
  std::optional<quv::Outbox> outbox;

  explicit BenchOutbox(const std::string& name) : directory(bench_directory(name)) {
    auto opened = quv::open_outbox(directory);
    if (!opened) throw std::runtime_error(opened.error().text());
    outbox.emplace(std::move(*opened));
    auto guard = outbox->lock();
    (void)quv::outbox_claim(*guard, "bench-user");
  }
  ~BenchOutbox() {
    outbox.reset();
    std::filesystem::remove_all(directory);
  }
};

void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// The reference: the outbox's own table in a file of its own, written through the C API with statements prepared
// once, ids from a counter and the data text written beforehand.
struct RawSqlite {
  std::filesystem::path directory;
  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* mark = nullptr;
  sqlite3_stmt* count = nullptr;
  uint64_t next_id = 0;

  explicit RawSqlite(const std::string& name) : directory(bench_directory("raw-" + name)) {
    std::filesystem::create_directories(directory);
    check(sqlite3_open_v2((directory / "outbox.sqlite3").c_str(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          db);
    sqlite3_busy_timeout(db, quv::kOutboxBusyTimeoutMs);
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr), db);
    for (const auto migration : quv::kOutboxMigrations) {
      check(sqlite3_exec(db, std::string(migration).c_str(), nullptr, nullptr, nullptr), db);
    }
    prepare("BEGIN IMMEDIATE", &begin);
    prepare("COMMIT", &commit);
    prepare(quv::outbox_sql::kInsertEvent, &insert);
    prepare(quv::outbox_sql::kPendingBatch, &select);
    prepare(quv::outbox_sql::kMarkUploaded, &mark);
    prepare(quv::outbox_sql::kPendingCount, &count);
  }
  ~RawSqlite() {
    for (sqlite3_stmt* statement : {begin, commit, insert, select, mark, count}) sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    std::filesystem::remove_all(directory);
  }

  void prepare(std::string_view sql, sqlite3_stmt** statement) {
    check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), statement, nullptr), db);
  }
  void run(sqlite3_stmt* statement) {
    check(sqlite3_step(statement), db);
    sqlite3_reset(statement);
  }

  void insert_rows(const std::vector<quv::NewEvent>& events, const std::string& data) {
    run(begin);
    for (const auto& event : events) {
      char id[40];
      const uint64_t n = next_id++;
      std::snprintf(id, sizeof id, "0190a1b2-c3d4-7e5f-8a9b-%012llx", static_cast<unsigned long long>(n));
      sqlite3_bind_text(insert, 1, id, 36, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, "desktop_window", -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 3, event.started_at_ms);
      sqlite3_bind_int64(insert, 4, event.duration_ms);
      sqlite3_bind_text(insert, 5, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
      sqlite3_bind_int64(insert, 6, 1'714'550'400'000);
      run(insert);
    }
    run(commit);
  }

  // Reads the batch's columns and marks every row uploaded.
  void take_and_mark() {
    std::vector<int64_t> seqs;
    std::string text;
    sqlite3_bind_int64(select, 1, 500);
    sqlite3_bind_int64(select, 2, std::numeric_limits<int64_t>::min());
    while (sqlite3_step(select) == SQLITE_ROW) {
      seqs.push_back(sqlite3_column_int64(select, 0));
      text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
      text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 5)));
      benchmark::DoNotOptimize(sqlite3_column_int64(select, 3) + sqlite3_column_int64(select, 4));
      benchmark::DoNotOptimize(sqlite3_column_text(select, 2));
    }
    sqlite3_reset(select);
    run(begin);
    for (const int64_t seq : seqs) {
      sqlite3_bind_int64(mark, 1, 1'714'550'400'000);
      sqlite3_bind_text(mark, 2, "1", 1, SQLITE_STATIC);
      sqlite3_bind_int64(mark, 3, seq);
      run(mark);
    }
    run(commit);
  }

  int64_t waiting() {
    check(sqlite3_step(count), db);
    const int64_t rows = sqlite3_column_int64(count, 0);
    sqlite3_reset(count);
    return rows;
  }
};

quv::NewEvent window_event(int64_t i) {
  return quv::NewEvent{1'714'550'400'000 + i * 5'000, 5'000,
                       quv::DesktopWindowData{"code", {"outbox", "bench"}, "example.com", 1}};
}

std::vector<quv::NewEvent> events(size_t n) {
  std::vector<quv::NewEvent> out;
  for (size_t i = 0; i < n; ++i) out.push_back(window_event(static_cast<int64_t>(i)));
  return out;
}

void insert(BenchOutbox& bench, const std::vector<quv::NewEvent>& batch) {
  auto guard = bench.outbox->lock();
  if (!quv::outbox_insert(*guard, "bench-user", batch)) throw std::runtime_error("insert failed");
}

void InsertSingle(benchmark::State& state) {
  BenchOutbox bench("single");
  RawSqlite raw("single");
  const std::vector<quv::NewEvent> one = events(1);
  const std::string data = quv::write_event_data_text(one[0].data).data;
  quv::bench::side_by_side(state, [&] { insert(bench, one); }, [&] { raw.insert_rows(one, data); });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InsertSingle)->UseManualTime();

void InsertBatch500(benchmark::State& state) {
  BenchOutbox bench("batch");
  RawSqlite raw("batch");
  const std::vector<quv::NewEvent> batch = events(500);
  const std::string data = quv::write_event_data_text(batch[0].data).data;
  quv::bench::side_by_side(state, [&] { insert(bench, batch); }, [&] { raw.insert_rows(batch, data); }, 1);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(InsertBatch500)->UseManualTime();

// Stores `rows` more waiting events on both sides, 500 at a time as the tracker's largest inserts do; our side's
// new ids are added to `ids`.
void fill(BenchOutbox& bench, RawSqlite& raw, int64_t rows, std::deque<std::string>& ids) {
  const std::vector<quv::NewEvent> batch = events(500);
  const std::string data = quv::write_event_data_text(batch[0].data).data;
  for (int64_t stored = 0; stored < rows; stored += 500) {
    auto stored_ids = quv::outbox_insert(*bench.outbox->lock(), "bench-user", batch);
    if (!stored_ids) throw std::runtime_error("insert failed");
    ids.insert(ids.end(), std::make_move_iterator(stored_ids->begin()), std::make_move_iterator(stored_ids->end()));
    raw.insert_rows(batch, data);
  }
}

// An upload pass with `state.range(0)` events waiting: the oldest 500 are taken and marked uploaded.
void TakeAndMarkBatch500(benchmark::State& state) {
  BenchOutbox bench("take");
  RawSqlite raw("take");
  std::deque<std::string> waiting;  // our side's waiting ids, oldest first
  fill(bench, raw, state.range(0) - 500, waiting);
  // The service's answer to the batch: the rows' ids in the order they were sent, each with its sequence text.
  std::vector<quv::EventItemResult> answer;
  auto ours = [&] {
    auto guard = bench.outbox->lock();
    auto rows = quv::outbox_pending_batch(*guard, "bench-user", 500);
    if (!rows) throw std::runtime_error(quv::outbox_error_text(rows.error()));
    auto marked = quv::outbox_mark_uploaded(*guard, std::span<const quv::PendingRow>(*rows), answer,
                                            1'714'550'400'000);
    if (!marked || marked->marked != 500) throw std::runtime_error("not every row was marked");
  };
  // Before each pass both sides store the next 500 rows, untimed, and the answer is made from the ids of the 500
  // oldest (the reference marks its rows without one).
  quv::bench::side_by_side(state, ours, [&] { raw.take_and_mark(); }, 1, [&] {
    fill(bench, raw, 500, waiting);
    answer.clear();
    for (int i = 0; i < 500; ++i) {
      answer.push_back(quv::EventItemResult{quv::EventResultStatus::Created, std::move(waiting.front()), "1",
                                            quv::RejectReason::Unknown});
      waiting.pop_front();
    }
  });
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(TakeAndMarkBatch500)->Arg(500)->Arg(10'000)->Arg(100'000)->UseManualTime();

// The count of waiting events, read for the tracker's status after every tick and command, with
// `state.range(0)` of them.
void PendingCount(benchmark::State& state) {
  BenchOutbox bench("count");
  RawSqlite raw("count");
  std::deque<std::string> ids;
  fill(bench, raw, state.range(0), ids);
  auto ours = [&] {
    auto guard = bench.outbox->lock();
    auto waiting = quv::outbox_pending_count(*guard);
    if (!waiting || *waiting != state.range(0)) throw std::runtime_error("wrong count");
  };
  auto reference = [&] {
    if (raw.waiting() != state.range(0)) throw std::runtime_error("wrong count");
  };
  quv::bench::side_by_side(state, ours, reference);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PendingCount)->Arg(10'000)->Arg(100'000)->UseManualTime();

}  // namespace
