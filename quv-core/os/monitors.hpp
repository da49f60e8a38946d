// Monitor numbering: the primary monitor is 1, the others follow left to right, then top to bottom.
#pragma once

#include <cstdint>
#include <vector>

namespace quv {

inline constexpr uint8_t kMaxMonitorNumber = 16;

struct MonitorKey {
  int32_t left = 0;  // of the monitor rectangle, virtual-screen coordinates
  int32_t top = 0;
  bool primary = false;
};

// The number of each monitor, in the order of the keys; numbers past 16 are all 16.
std::vector<uint8_t> monitor_numbers(const std::vector<MonitorKey>& keys);

}  // namespace quv
