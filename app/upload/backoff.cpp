#include "app/upload/backoff.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quv::app {

namespace {

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

}  // namespace

double upload_jitter() {
  static const auto random = system_random();
  return static_cast<double>(random->next_u64() >> 11) * 0x1.0p-53;
}

int64_t backoff_delay_ms(uint32_t failures, double r) {
  if (!(r >= 0.0)) r = 0.0;  // also a NaN
  r = std::min(r, 1.0);
  const uint32_t n = std::min<uint32_t>(failures, 30);
  const int64_t cap = std::min<int64_t>(kBackoffBaseMs << n, kBackoffCapMs);
  const double half = static_cast<double>(cap) * 0.5;
  return static_cast<int64_t>(std::floor(half + half * r));
}

void Backoff::fail(const Clock& clock, double r, std::optional<int64_t> retry_after_ms) {
  int64_t delay = backoff_delay_ms(failures, r);
  if (retry_after_ms) delay = std::max(delay, std::clamp<int64_t>(*retry_after_ms, 0, kLongestRetryAfterMs));
  if (failures != std::numeric_limits<uint32_t>::max()) ++failures;
  retry = RetryTime{saturating_add(std::max<int64_t>(clock.now_ms(), 0), delay),
                    saturating_add(clock.monotonic_ms(), delay)};
}

std::optional<int64_t> Backoff::left_ms(const Clock& clock) const {
  if (!retry) return std::nullopt;
  int64_t left = 0;
  if (__builtin_sub_overflow(retry->steady_ms, clock.monotonic_ms(), &left)) {
    return retry->steady_ms > 0 ? std::numeric_limits<int64_t>::max() : 0;
  }
  return std::max<int64_t>(left, 0);
}

bool set_aside_due(const LoneRefusals& refusals, int64_t now_ms) {
  int64_t span = 0;
  // Times from a damaged file may lie too far apart to subtract; only a first refusal far in the past does.
  if (__builtin_sub_overflow(now_ms, refusals.first_at_ms, &span)) span = refusals.first_at_ms < 0 ? std::numeric_limits<int64_t>::max() : 0;
  return refusals.rounds >= kLoneRefusalsBeforeSetAside && span >= kLoneRefusalSpanBeforeSetAsideMs;
}

RoundOutcome upload_fail(UploadState& state, std::string message, const Clock& clock,
                         const std::function<double()>& jitter, std::optional<int64_t> retry_after_ms) {
  state.backoff.fail(clock, jitter(), retry_after_ms);
  return RoundOutcome{true, std::move(message)};
}

}  // namespace quv::app
