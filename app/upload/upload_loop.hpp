// The event upload loop: a task of the async runtime that sleeps until it is woken (or a back-off has run out),
// runs one round at a time, keeps the round's result in the shared status and announces it as "upload://status".
#pragma once

#include <memory>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/tracking/emitter.hpp"
#include "app/upload/upload_round.hpp"
#include "app/upload/upload_wake.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

inline constexpr std::string_view kUploadStatusEvent = "upload://status";

struct UploadLoopInputs {
  std::shared_ptr<EventEmitter> events;  // where "upload://status" goes
  std::shared_ptr<host::ApiClient> api;
  std::shared_ptr<host::TokenProvider> tokens;
  Outbox outbox;
  TrackerSender tracker;
  std::shared_ptr<UploadWake> wake;
  std::shared_ptr<sync::Notify> claim_retry;  // optional: the store claim's retry signal
  std::shared_ptr<Clock> clock = system_clock();
  std::function<double()> jitter = upload_jitter;
};

// Starts the loop on `runtime` (once, after the tracker thread) and returns the shared status for the application
// state, from which "tracker_status" reads it. Nothing is sent before the first wake-up.
std::shared_ptr<UploadStatusSlot> start_upload(sync::Runtime& runtime, UploadLoopInputs inputs);

// The loop's body; it never returns.
boost::asio::awaitable<void> upload_loop(UploadContext context, std::shared_ptr<UploadWake> wake,
                                         std::shared_ptr<EventEmitter> events);

}  // namespace quv::app
