#include "quv-core/events/event_id.hpp"

#include <array>

namespace quv {
namespace {

constexpr uint64_t kTimestampMask = (uint64_t{1} << 48) - 1;

// Top bit 0, so a restarted counter leaves at least 2^41 steps before it runs out.
uint64_t fresh_counter(const RandomWords& random) { return random() & ((uint64_t{1} << 41) - 1); }

std::string format_uuid(const std::array<uint8_t, 16>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0f]);
  }
  return text;
}

}  // namespace

std::string new_event_id(IdClock& clock, int64_t insert_time_ms, const RandomWords& random) {
  const int64_t insert_ms = insert_time_ms < 0 ? 0 : insert_time_ms;
  // Compared with the last timestamp (not only the last reading of the clock): a clock that went back, or a
  // timestamp moved on by an overflow, must never make a later id sort before an earlier one.
  if (!clock.last_ms || insert_ms > *clock.last_ms) {
    clock.last_ms = insert_ms;
    clock.counter = fresh_counter(random);
  } else if (++clock.counter >= kIdCounterLimit) {
    clock.last_ms = *clock.last_ms + 1;
    clock.counter = fresh_counter(random);
  }

  const auto timestamp = static_cast<uint64_t>(*clock.last_ms) & kTimestampMask;
  const uint64_t counter = clock.counter;
  const auto tail = static_cast<uint32_t>(random());
  std::array<uint8_t, 16> bytes{};
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(timestamp >> (40 - 8 * i));
  bytes[6] = static_cast<uint8_t>(0x70 | ((counter >> 38) & 0x0f));  // version 7, counter bits 41..38
  bytes[7] = static_cast<uint8_t>(counter >> 30);                    // counter bits 37..30
  bytes[8] = static_cast<uint8_t>(0x80 | ((counter >> 24) & 0x3f));  // variant 10, counter bits 29..24
  bytes[9] = static_cast<uint8_t>(counter >> 16);
  bytes[10] = static_cast<uint8_t>(counter >> 8);
  bytes[11] = static_cast<uint8_t>(counter);
  for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<uint8_t>(tail >> (24 - 8 * i));
  return format_uuid(bytes);
}

}  // namespace quv
