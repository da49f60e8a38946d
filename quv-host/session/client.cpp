#include "quv-host/session/client.hpp"

#include "quv-core/version.hpp"
#include "quv-host/session/token_provider.hpp"

namespace quv::host {

namespace {

Expected<std::shared_ptr<ServiceClient>, IpcError> with_session(Expected<std::shared_ptr<ServiceCore>, IpcError> core,
                                                                std::shared_ptr<SessionVault> vault,
                                                                sync::Runtime& runtime) {
  if (!core) return unexpected(std::move(core).error());
  auto session = std::make_shared<SessionStore>(std::move(vault), *core, runtime);
  return std::make_shared<ServiceClient>(std::move(*core), std::move(session));
}

}  // namespace

Expected<std::shared_ptr<ServiceClient>, IpcError> ServiceClient::create(std::string_view version,
                                                                         std::string_view base_url,
                                                                         std::shared_ptr<SessionVault> vault,
                                                                         sync::Runtime& runtime,
                                                                         std::shared_ptr<Clock> clock) {
  return with_session(ServiceCore::create(version, base_url, std::move(clock)), std::move(vault), runtime);
}

Expected<std::shared_ptr<ServiceClient>, IpcError> ServiceClient::create(std::shared_ptr<SessionVault> vault,
                                                                         sync::Runtime& runtime) {
  return with_session(ServiceCore::create(kVersion, built_in_base_url()), std::move(vault), runtime);
}

void ServiceClient::set_pending_google(PendingGoogleSignIn pending) {
  std::lock_guard lock(pending_google_mutex_);
  pending_google_ = std::move(pending);
}

std::optional<PendingGoogleSignIn> ServiceClient::take_pending_google() {
  std::lock_guard lock(pending_google_mutex_);
  return std::exchange(pending_google_, std::nullopt);
}

bool is_pending_google_fresh(int64_t started_ms, int64_t now_ms) {
  // A difference that does not fit counts by its sign: far in the past is stale, in the future fresh.
  int64_t age = 0;
  if (__builtin_sub_overflow(now_ms, started_ms, &age)) return now_ms < started_ms;
  return age <= kPendingGoogleLifetimeMs;
}

boost::asio::awaitable<Expected<ServiceAnswer, IpcError>> send_request(const ServiceClient& client,
                                                                       ServiceRequest request) {
  co_return co_await send_request(client.core(), std::move(request));
}

boost::asio::awaitable<Expected<ServiceAnswer, IpcError>> send_authorized(const ServiceClient& client,
                                                                          ServiceRequest request) {
  SessionStore& session = client.session();
  std::optional<uint64_t> token_generation;
  auto token = co_await session.access_token(kTokenMinValidityMs);
  if (token) {
    request.bearer_token = std::move(token->token);
    token_generation = token->generation;
  } else if (token.error() == TokenError::Unavailable) {
    co_return unexpected(transport_error(HttpFailure::Network));
  } else {
    request.bearer_token.reset();
  }
  ServiceRequest again = request;
  auto answer = co_await send_request(client.core(), std::move(request));
  if (!answer || answer->status != 401 || !token_generation) co_return answer;

  const RefreshOutcome refreshed = co_await session.refresh_session(*token_generation);
  if (refreshed == RefreshOutcome::SignedOut) co_return answer;
  if (refreshed == RefreshOutcome::TryLater) co_return unexpected(transport_error(HttpFailure::Network));
  auto fresh = co_await session.access_token(0);
  if (!fresh) co_return answer;
  again.bearer_token = std::move(fresh->token);
  co_return co_await send_request(client.core(), std::move(again));
}

}  // namespace quv::host
