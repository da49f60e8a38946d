// The event outbox on a real file: storing single events as the tracker does, storing 500 at once, and an upload
// pass that takes a 500-row batch and marks it uploaded.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "quv-core/outbox/operations.hpp"
#include "quv-core/outbox/outbox.hpp"

namespace {

struct BenchOutbox {
  std::filesystem::path directory;
  std::optional<quv::Outbox> outbox;

  explicit BenchOutbox(const std::string& name)
      : directory(std::filesystem::temp_directory_path() /
                  ("quv-bench-outbox-" + std::to_string(::getpid()) + "-" + name)) {
    std::filesystem::remove_all(directory);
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

quv::NewEvent window_event(int64_t i) {
  return quv::NewEvent{1'714'550'400'000 + i * 5'000, 5'000,
                       quv::DesktopWindowData{"code", {"outbox", "bench"}, "example.com", 1}};
}

std::vector<quv::NewEvent> events(size_t n) {
  std::vector<quv::NewEvent> out;
  for (size_t i = 0; i < n; ++i) out.push_back(window_event(static_cast<int64_t>(i)));
  return out;
}

void BM_InsertSingle(benchmark::State& state) {
  BenchOutbox bench("single");
  const std::vector<quv::NewEvent> one = events(1);
  for (auto _ : state) {
    auto guard = bench.outbox->lock();
    auto ids = quv::outbox_insert(*guard, "bench-user", one);
    if (!ids) state.SkipWithError(quv::outbox_error_text(ids.error()).c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertSingle);

void BM_InsertBatch500(benchmark::State& state) {
  BenchOutbox bench("batch");
  const std::vector<quv::NewEvent> batch = events(500);
  for (auto _ : state) {
    auto guard = bench.outbox->lock();
    auto ids = quv::outbox_insert(*guard, "bench-user", batch);
    if (!ids) state.SkipWithError(quv::outbox_error_text(ids.error()).c_str());
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_InsertBatch500);

void BM_TakeAndMarkBatch500(benchmark::State& state) {
  BenchOutbox bench("take");
  const std::vector<quv::NewEvent> batch = events(500);
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto guard = bench.outbox->lock();
      (void)quv::outbox_insert(*guard, "bench-user", batch);
    }
    state.ResumeTiming();
    auto guard = bench.outbox->lock();
    auto rows = quv::outbox_pending_batch(*guard, "bench-user", 500);
    if (!rows) {
      state.SkipWithError(quv::outbox_error_text(rows.error()).c_str());
      break;
    }
    std::vector<quv::EventItemResult> results;
    results.reserve(rows->size());
    for (const auto& row : *rows) {
      results.push_back(quv::EventItemResult{quv::EventResultStatus::Created, row.item.id, "1",
                                             quv::RejectReason::Unknown});
    }
    auto marked = quv::outbox_mark_uploaded(*guard, std::span<const quv::PendingRow>(*rows), results,
                                            1'714'550'400'000);
    if (!marked || marked->marked != 500) state.SkipWithError("not every row was marked");
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_TakeAndMarkBatch500);

}  // namespace
