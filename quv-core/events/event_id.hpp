// Time-ordered event ids: version-7 UUIDs whose 42-bit counter keeps the ids of one outbox strictly increasing,
// also within one millisecond.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quv {

// Random 64-bit words; the outbox uses the system's cryptographic source, tests a scripted one.
using RandomWords = std::function<uint64_t()>;

// The generator state of one outbox; starts empty at every open and is never stored.
struct IdClock {
  std::optional<int64_t> last_ms;  // the timestamp of the last id
  uint64_t counter = 0;            // the last id's counter, 42 bits
};

inline constexpr uint64_t kIdCounterLimit = uint64_t{1} << 42;

// The next id for an insert made at `insert_time_ms`. A later millisecond restarts the counter at a random 41-bit
// value; the same millisecond, or a clock that went back, counts on from the last id (moving its timestamp one
// millisecond on when the counter runs out), so the texts of successive ids always compare in creation order.
std::string new_event_id(IdClock& clock, int64_t insert_time_ms, const RandomWords& random);

}  // namespace quv
