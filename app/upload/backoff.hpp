// The back-off of failed uploads, shared by the event upload and the meeting upload: the n-th failure in a row waits
// a random time in the upper half of min(5 s × 2^n, 5 min).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quv::app {

inline constexpr int64_t kBackoffBaseMs = 5'000;
inline constexpr int64_t kBackoffCapMs = 300'000;

// A uniformly spread number in [0, 1).
double upload_jitter();

// The delay after a failed round when `failures` rounds failed before it; `r` is clamped to [0, 1].
int64_t backoff_delay_ms(uint32_t failures, double r);

// What the upload loop keeps between rounds; each round changes it by reference.
struct UploadState {
  std::optional<int64_t> retry_at_ms;  // no round starts before this wall-clock time
  size_t batch_size = 500;             // rows the next batch read asks for, clamped to 1..500 where used
  uint32_t failures = 0;               // failed rounds since the service last accepted a batch (saturating)
  bool refreshed = false;              // a refresh after a 401 to a batch was tried in this round
};

// What a round hands back to the loop.
struct RoundOutcome {
  bool backed_off = false;
  std::optional<std::string> error;
  bool operator==(const RoundOutcome&) const = default;
};

// Applies the back-off at `now_ms`: the retry time moves to now + delay and the failure count grows (it stops at
// its largest value). The outcome carries the message as its error.
RoundOutcome upload_fail(UploadState& state, std::string message, int64_t now_ms,
                         const std::function<double()>& jitter = upload_jitter);

}  // namespace quv::app
