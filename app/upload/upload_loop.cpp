#include "app/upload/upload_loop.hpp"

#include <chrono>
#include <string>

namespace quv::app {

boost::asio::awaitable<void> upload_loop(UploadContext context, std::shared_ptr<UploadWake> wake,
                                         std::shared_ptr<EventEmitter> events) {
  UploadState state;
  for (;;) {
    const int64_t now = context.clock->now_ms();
    if (state.retry_at_ms && *state.retry_at_ms > now) {
      co_await sync::async_wait(*wake, std::chrono::milliseconds(*state.retry_at_ms - now));
    } else {
      co_await sync::async_wait(*wake);
    }
    // A wake-up while backing off is used up; the rest of the back-off is still waited out.
    if (state.retry_at_ms && context.clock->now_ms() < *state.retry_at_ms) continue;

    RoundOutcome outcome = co_await upload_round(context, state);

    UploadStatus published;
    {
      auto status = context.status->lock();
      if (status.poisoned()) continue;
      status->last_error = outcome.error;
      status->retry_at_ms = outcome.backed_off ? state.retry_at_ms : std::nullopt;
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
