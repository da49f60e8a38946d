// One upload round: the account's settings (and with them the service's pause) first, then a local pause the
// service has not stored yet, then the pending events in batches of at most 500 and about 3 MiB, each marked
// uploaded only once the service confirmed it, and finally the pruning of uploaded rows older than a day.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/tracking/tracker.hpp"
#include "app/upload/backoff.hpp"
#include "app/upload/upload_status.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/sync/notify.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-host/net/api_client.hpp"
#include "quv-host/session/token_provider.hpp"

namespace quv::sync {
class Runtime;
}

namespace quv::app {

inline constexpr std::string_view kUploadLogTarget = "quv_desktop_lib::upload";
inline constexpr int kMaxBatchesPerRound = 200;
inline constexpr int64_t kSettingsTimeoutMs = 30'000;
inline constexpr int64_t kBatchTimeoutMs = 120'000;

// What a round works with; the loop keeps one for its whole life.
struct UploadContext {
  // Its blocking pool stores a batch's answer and reads the next batch while that one is in flight.
  sync::Runtime& runtime;
  std::shared_ptr<host::ApiClient> api;
  std::shared_ptr<host::TokenProvider> tokens;
  Outbox outbox;
  TrackerSender tracker;
  std::shared_ptr<UploadStatusSlot> status;
  std::shared_ptr<Clock> clock = system_clock();
  std::function<double()> jitter = upload_jitter;
  // Raised when the outbox turns out not to be the signed-in account's, so the store claim can try again.
  std::shared_ptr<sync::Notify> claim_retry;
  // How long the tracker may take to say whether a local pause waits for the service.
  std::chrono::milliseconds pending_pause_wait{5'000};
};

boost::asio::awaitable<RoundOutcome> upload_round(UploadContext& context, UploadState& state);

// Stamps the time of the last upload when this round has stored at least one event as uploaded.
void record_upload_success(UploadStatusSlot& status, bool any_uploaded, int64_t now_ms);

}  // namespace quv::app
