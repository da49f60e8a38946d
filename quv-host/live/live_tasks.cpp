#include "quv-host/live/live_tasks.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

// GCC 12 destroys a braced aggregate built as a temporary inside a statement that holds a co_await twice: events
// and requests are named before anything is awaited beside them.

namespace quv::host::live {

namespace asio = boost::asio;

asio::awaitable<void> live_token_task(std::shared_ptr<ServiceClient> service, EventSender events,
                                      uint64_t generation) {
  auto token = co_await service->session().access_token(kLiveTokenMarginMs);
  TokenResult result{generation, TokenFailure::Transient};
  if (token) {
    result.result = LiveToken{std::move(token->token), token->generation};
  } else if (token.error() == TokenError::SignedOut) {
    result.result = TokenFailure::SignedOut;
  }
  events.send(std::move(result));
}

asio::awaitable<void> live_refresh_task(std::shared_ptr<ServiceClient> service, EventSender events,
                                        uint64_t generation, uint64_t token_generation) {
  const host::RefreshOutcome refreshed = co_await service->session().refresh_session(token_generation);
  RefreshResult result{generation, RefreshOutcome::Retry};
  switch (refreshed) {
    case host::RefreshOutcome::Usable: result.outcome = RefreshOutcome::Refreshed; break;
    case host::RefreshOutcome::SignedOut: result.outcome = RefreshOutcome::SignedOut; break;
    case host::RefreshOutcome::TryLater: result.outcome = RefreshOutcome::Retry; break;
  }
  events.send(result);
}

asio::awaitable<void> live_probe_task(std::shared_ptr<ServiceClient> service, EventSender events,
                                      uint64_t generation) {
  const ProbeOutcome outcome = co_await probe_session(std::move(service));
  events.send(ProbeResult{generation, outcome});
}

asio::awaitable<ProbeOutcome> probe_session(std::shared_ptr<ServiceClient> service) {
  ServiceRequest request;
  request.method = HttpMethod::Get;
  request.url = service->core()->join("/v1/me");
  auto answer = co_await send_authorized(*service, std::move(request));
  if (!answer) co_return ProbeOutcome::Failed;
  if (answer->status >= 200 && answer->status <= 299) co_return ProbeOutcome::SessionValid;
  if (answer->status != 401) co_return ProbeOutcome::Failed;
  const SessionStatus status = co_await service->session().current_session_status();
  // A session signed out meanwhile keeps the reason it was signed out with.
  if (status.signed_in) co_await service->session().sign_out_session(SignOutReason::Unauthorized);
  co_return ProbeOutcome::SignedOut;
}

LiveTimer LiveTimer::start(Strand strand, EventSender events, uint64_t generation, uint64_t delay_ms) {
  auto state = std::make_shared<State>(strand);
  state->timer.expires_after(std::chrono::milliseconds(delay_ms));
  asio::co_spawn(strand, run(state, std::move(events), generation), asio::detached);
  return LiveTimer(std::move(state));
}

void LiveTimer::abort() {
  if (!state_) return;
  state_->aborted = true;
  state_->timer.cancel();
}

asio::awaitable<void> LiveTimer::run(std::shared_ptr<State> state, EventSender events, uint64_t generation) {
  boost::system::error_code error;
  co_await state->timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
  if (!state->aborted) events.send(TimerFired{generation});
}

}  // namespace quv::host::live
