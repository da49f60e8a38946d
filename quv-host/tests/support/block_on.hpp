// Runs a task on a runtime's workers and waits for its value, for tests.
#pragma once

#include "quv-core/sync/runtime.hpp"

#include <chrono>
#include <stdexcept>

namespace quv::test {

template <class T>
sync::TaskValue<T> block_on(sync::Runtime& runtime, boost::asio::awaitable<T> task) {
  auto receiver = runtime.spawn(std::move(task));
  // Only a hang is caught: a task on a machine loaded many times over may take minutes.
  auto value = receiver.recv_timeout(std::chrono::seconds(240));
  if (!value) throw std::runtime_error("the task gave no value");
  return std::move(*value);
}

}  // namespace quv::test
