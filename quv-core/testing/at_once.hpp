// Runs one task on several threads released at the same moment, for races on a shared file: two programs opening
// the same store, say.
#pragma once

#include <cstddef>
#include <latch>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace quv::testing {

// What `task()` answered on each of `count` threads, in thread order.
template <class F>
auto at_once(size_t count, const F& task) {
  using Result = std::invoke_result_t<const F&>;
  std::vector<std::optional<Result>> answered(count);
  std::latch start(static_cast<std::ptrdiff_t>(count));
  std::vector<std::thread> threads;
  for (auto& slot : answered) {
    threads.emplace_back([&start, &task, target = &slot] {
      start.arrive_and_wait();
      target->emplace(task());
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<Result> results;
  for (auto& result : answered) results.push_back(std::move(*result));
  return results;
}

}  // namespace quv::testing
