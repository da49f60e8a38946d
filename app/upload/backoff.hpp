// The back-off of failed uploads, shared by the event upload and the meeting upload: the n-th failure in a row waits
// a random time in the upper half of min(5 s × 2^n, 5 min), or longer when the service asked for it (Retry-After).
// The wait runs on the steady clock, so a system clock set back cannot hold uploads off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quv-core/outbox/operations.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::app {

inline constexpr int64_t kBackoffBaseMs = 5'000;
inline constexpr int64_t kBackoffCapMs = 300'000;
// A Retry-After is honoured up to an hour: a service (or a proxy in front of it) that asks for days is not trusted
// to hold the account's data back that long.
inline constexpr int64_t kLongestRetryAfterMs = 3'600'000;
// A request body up to 1 MiB is what common servers and proxies take by default (nginx's client_max_body_size, for
// one), so a 413 to a body of that size or less is a fault of the service or a proxy, met with a back-off, and
// nothing is dropped for it. Only a single event or meeting write whose own request is larger is given up on a 413.
// Events are about 200 bytes and caption lines a few hundred, so only a damaged or runaway record gets there.
inline constexpr size_t kBodyEveryServiceTakes = 1'048'576;
// That rule has a bound: a service or proxy whose limit lies under one small write's size refuses that write alone
// in every round, and everything queued after it would wait for ever. Once the same write, sent alone, has been
// refused with 413 in 5 rounds in a row over at least 10 minutes, it is set aside: kept in its store, not sent
// again, logged once and counted in the upload's status; the writes after it go on. The store keeps the count and
// the first refusal's time with the write, so that a program restarted now and then still gets there; the time is
// the wall clock's, the only one that goes on across a restart.
inline constexpr uint32_t kLoneRefusalsBeforeSetAside = 5;
inline constexpr int64_t kLoneRefusalSpanBeforeSetAsideMs = 600'000;
// Why the status counts writes set aside.
inline constexpr std::string_view kSetAsideWhy = "refused alone as too large (413) for 10 minutes though small";

// A uniformly spread number in [0, 1).
double upload_jitter();

// The delay after a failed round when `failures` rounds failed before it; `r` is clamped to [0, 1].
int64_t backoff_delay_ms(uint32_t failures, double r);

// When a failed upload is tried again: on the wall clock for the interface's "retry at", on the steady clock for
// the wait itself.
struct RetryTime {
  int64_t wall_ms = 0;
  int64_t steady_ms = 0;
  bool operator==(const RetryTime&) const = default;
};

struct Backoff {
  uint32_t failures = 0;            // failed rounds since the last success (saturating)
  std::optional<RetryTime> retry;  // none: nothing holds the next round back

  // One more failure at the clock's now: the retry time moves to now + the delay, or to now + `retry_after_ms`
  // when the service asked for longer (at most kLongestRetryAfterMs).
  void fail(const Clock& clock, double r, std::optional<int64_t> retry_after_ms = std::nullopt);
  void clear() {
    failures = 0;
    retry.reset();
  }
  // Milliseconds left until the retry time on the steady clock; none when no retry time is set, 0 once it passed.
  std::optional<int64_t> left_ms(const Clock& clock) const;
  bool operator==(const Backoff&) const = default;
};

// Whether a write refused alone as its store counted it is to be set aside at `now_ms`.
bool set_aside_due(const LoneRefusals& refusals, int64_t now_ms);

// What the upload loop keeps between rounds; each round changes it by reference.
struct UploadState {
  Backoff backoff;
  size_t batch_size = 500;  // rows the next batch read asks for, clamped to 1..500 where used
  bool refreshed = false;   // a refresh after a 401 to a batch was tried in this round
};

// What a round hands back to the loop.
struct RoundOutcome {
  bool backed_off = false;
  std::optional<std::string> error;
  bool operator==(const RoundOutcome&) const = default;
};

// Applies the back-off at the clock's now (see Backoff::fail). The outcome carries the message as its error.
RoundOutcome upload_fail(UploadState& state, std::string message, const Clock& clock,
                         const std::function<double()>& jitter = upload_jitter,
                         std::optional<int64_t> retry_after_ms = std::nullopt);

}  // namespace quv::app
