#include "app/upload/upload_loop.hpp"

#include <chrono>
#include <string>

#include "quv-core/outbox/operations.hpp"

namespace quv::app {

boost::asio::awaitable<void> upload_loop(UploadContext context, std::shared_ptr<UploadWake> wake,
                                         std::shared_ptr<EventEmitter> events) {
  UploadState state;
  for (;;) {
    // The back-off runs on the steady clock: a wall clock set back (or forward) neither stalls nor hurries it.
    const std::optional<int64_t> left = state.backoff.left_ms(*context.clock);
    if (left && *left > 0) {
      // A wake-up while backing off is used up; the rest of the back-off is still waited out. (The wait's result
      // is named first: GCC 12 mishandles a co_await inside a condition with more to it.)
      const bool woken = co_await sync::async_wait(*wake, std::chrono::milliseconds(*left));
      if (woken && state.backoff.left_ms(*context.clock).value_or(0) > 0) continue;
    } else {
      co_await sync::async_wait(*wake);
    }

    RoundOutcome outcome = co_await upload_round(context, state);
    // Read after every round, so a status shows the events an earlier run set aside too.
    std::optional<int64_t> set_aside;
    {
      auto outbox = context.outbox.lock();
      if (!outbox.poisoned()) {
        if (auto count = outbox_set_aside_count(*outbox)) set_aside = *count;
      }
    }

    UploadStatus published;
    {
      auto status = context.status->lock();
      if (status.poisoned()) continue;
      status->last_error = outcome.error;
      status->retry_at_ms = outcome.backed_off && state.backoff.retry ? std::optional(state.backoff.retry->wall_ms)
                                                                       : std::nullopt;
      if (set_aside) status->set_aside = *set_aside;
      published = *status;
    }
    std::string payload;
    json::Writer writer(payload);
    write_upload_status_json(published, writer);
    (void)events->emit(kUploadStatusEvent, std::move(payload));
  }
}

std::shared_ptr<UploadStatusSlot> start_upload(sync::Runtime& runtime, UploadLoopInputs inputs) {
  auto status = std::make_shared<UploadStatusSlot>();
  UploadContext context{runtime, std::move(inputs.api), std::move(inputs.tokens), std::move(inputs.outbox), std::move(inputs.tracker),
                        status, std::move(inputs.clock), std::move(inputs.jitter), std::move(inputs.claim_retry)};
  (void)runtime.spawn(upload_loop(std::move(context), std::move(inputs.wake), std::move(inputs.events)));
  return status;
}

}  // namespace quv::app
