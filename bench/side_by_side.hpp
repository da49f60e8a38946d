// Measures one of our operations beside a reference that does the same work (raw SQLite with the same settings, a
// common JSON parser), in the same run and interleaved: blocks of each alternate, and each goes first every other
// time, so both see the same load of a shared machine and neither always finds the caches the other left.
//
// The benchmark's time is that of our block in CPU time of the thread, which a busy machine disturbs far less than
// the time on the wall (a thread that is not running does not count). Beside it, per operation: "ours_ns" and
// "reference_ns"; and "ratio" (ours / reference) in CPU time, and "wall_ratio" on the wall clock, which also counts
// time spent waiting for the disk.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>

namespace quv::bench {

inline double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `ours()` and `reference()` each do one operation; `block` operations are timed together, after `prepare()`, which
// is not timed.
template <class Ours, class Reference, class Prepare>
void side_by_side(benchmark::State& state, Ours&& ours, Reference&& reference, int block, Prepare&& prepare) {
  double ours_cpu = 0;
  double reference_cpu = 0;
  double ours_wall = 0;
  double reference_wall = 0;
  int64_t operations = 0;
  bool ours_first = true;
  for (auto _ : state) {
    prepare();
    double block_cpu = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool our_turn = (turn == 0) == ours_first;
      const double cpu_start = thread_cpu_seconds();
      const double wall_start = wall_seconds();
      if (our_turn) {
        for (int i = 0; i < block; ++i) ours();
      } else {
        for (int i = 0; i < block; ++i) reference();
      }
      const double cpu = thread_cpu_seconds() - cpu_start;
      const double wall = wall_seconds() - wall_start;
      (our_turn ? ours_cpu : reference_cpu) += cpu;
      (our_turn ? ours_wall : reference_wall) += wall;
      if (our_turn) block_cpu = cpu;
    }
    ours_first = !ours_first;
    operations += block;
    // The whole block, so that the benchmark's minimum time bounds the run: with a time per operation it ran
    // 2 x `block` times longer than asked.
    state.SetIterationTime(block_cpu);
  }
  state.counters["ours_ns"] = benchmark::Counter(ours_cpu * 1e9 / static_cast<double>(operations));
  state.counters["reference_ns"] = benchmark::Counter(reference_cpu * 1e9 / static_cast<double>(operations));
  state.counters["ratio"] = benchmark::Counter(ours_cpu / reference_cpu);
  state.counters["wall_ratio"] = benchmark::Counter(ours_wall / reference_wall);
}

template <class Ours, class Reference>
void side_by_side(benchmark::State& state, Ours&& ours, Reference&& reference, int block = 8) {
  side_by_side(state, ours, reference, block, [] {});
}

}  // namespace quv::bench
