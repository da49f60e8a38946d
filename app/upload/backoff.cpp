#include "app/upload/backoff.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quv-core/time/clock.hpp"

namespace quv::app {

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

RoundOutcome upload_fail(UploadState& state, std::string message, int64_t now_ms,
                         const std::function<double()>& jitter) {
  const int64_t now = std::max<int64_t>(now_ms, 0);
  const int64_t delay = backoff_delay_ms(state.failures, jitter());
  if (state.failures != std::numeric_limits<uint32_t>::max()) ++state.failures;
  state.retry_at_ms = now > std::numeric_limits<int64_t>::max() - delay ? std::numeric_limits<int64_t>::max()
                                                                       : now + delay;
  return RoundOutcome{true, std::move(message)};
}

}  // namespace quv::app
