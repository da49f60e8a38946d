#include "quv-core/os/monitors.hpp"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace quv {

std::vector<uint8_t> monitor_numbers(const std::vector<MonitorKey>& keys) {
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // The position breaks every tie, so the order is total.
    return std::make_tuple(!keys[a].primary, keys[a].left, keys[a].top, a) <
           std::make_tuple(!keys[b].primary, keys[b].left, keys[b].top, b);
  });
  std::vector<uint8_t> numbers(keys.size());
  for (size_t place = 0; place < order.size(); ++place) {
    numbers[order[place]] = static_cast<uint8_t>(std::min<size_t>(place + 1, kMaxMonitorNumber));
  }
  return numbers;
}

}  // namespace quv
