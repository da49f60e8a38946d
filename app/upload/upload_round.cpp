#include "app/upload/upload_round.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "app/upload/event_batch.hpp"
#include "quv-core/events/server_settings.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {
namespace {

constexpr log::Logger kLog{kUploadLogTarget};

using host::ApiError;
using host::ApiRequest;
using host::HttpMethod;

std::string text_of(ApiError error) { return std::string(host::api_error_text(error)); }

// The token and user every request of the round after the settings request goes with.
struct RoundIdentity {
  std::string token;
  std::string user;
};

struct SettingsStep {
  std::optional<RoundIdentity> identity;  // none: the round ended here with `outcome`
  RoundOutcome outcome;
};

// Step 1: reads the account's settings and hands the service's pause to the tracker.
boost::asio::awaitable<SettingsStep> read_settings(UploadContext& context, UploadState& state) {
  bool settings_refreshed = false;
  for (;;) {
    // Requests are named before they are awaited: GCC 12 destroys an aggregate built inside a co_await twice.
    ApiRequest request{HttpMethod::Get, "/v1/me/settings", {}, kSettingsTimeoutMs};
    auto called = co_await host::api_call(context.api, std::move(request));
    if (!called) {
      if (called.error() == ApiError::SignedOut) co_return SettingsStep{{}, RoundOutcome{false, text_of(called.error())}};
      co_return SettingsStep{{}, upload_fail(state, text_of(called.error()), context.clock->now_ms(), context.jitter)};
    }
    const host::ApiAnswer& answer = called->answer;
    if (answer.status == 401 && !settings_refreshed) {
      settings_refreshed = true;
      if (co_await context.tokens->refresh_after_unauthorized(called->token.token)) continue;
      co_return SettingsStep{{}, upload_fail(state, "session refresh failed", context.clock->now_ms(), context.jitter)};
    }
    if (answer.status == 200) {
      auto read = server_settings::read_response(answer.body);
      if (read && read->settings.tracking) {
        std::optional<int64_t> offset;
        if (answer.server_date_ms) offset = answer.received_at_ms - *answer.server_date_ms;
        const auto& tracking = *read->settings.tracking;
        context.tracker.send(tracker_command::ServerTracking{server_settings::local_change_time_ms(tracking, offset),
                                                             tracking.paused});
      }
    }
    co_return SettingsStep{RoundIdentity{called->token.token, called->token.user_id}, {}};
  }
}

// Step 2: a local pause or resume the service has not stored yet is written back; failures only warn.
boost::asio::awaitable<void> save_pending_pause(UploadContext& context, const RoundIdentity& identity) {
  auto [reply, answer] = sync::make_reply<std::optional<bool>>();
  if (!context.tracker.send(tracker_command::PendingPause{std::move(reply)})) co_return;
  auto pending = co_await sync::async_recv(answer, context.pending_pause_wait);
  if (!pending || !*pending) co_return;
  const bool paused = **pending;
  ApiRequest request{HttpMethod::Patch, "/v1/me/settings", server_settings::tracking_patch_body(paused),
                     kSettingsTimeoutMs};
  auto sent = co_await host::api_send(context.api, std::move(request), identity.token);
  if (!sent) {
    kLog.warn("pause not saved on the server ({})", host::api_error_text(sent.error()));
  } else if (sent->status != 200) {
    kLog.warn("pause not saved on the server ({})", sent->status);
  } else {
    context.tracker.send(tracker_command::PauseSynced{paused});
  }
}

// Step 4: uploaded rows older than a day go; the round ends without an error.
RoundOutcome prune(UploadContext& context) {
  auto outbox = context.outbox.lock();
  if (outbox.poisoned()) return {};
  (void)outbox_prune_uploaded(*outbox, outbox_prune_cutoff(context.clock->now_ms()));
  return {};
}

}  // namespace

void record_upload_success(UploadStatusSlot& status, bool any_uploaded, int64_t now_ms) {
  if (!any_uploaded) return;
  auto guard = status.lock();
  if (guard.poisoned()) return;
  guard->last_upload_at_ms = now_ms;
}

boost::asio::awaitable<RoundOutcome> upload_round(UploadContext& context, UploadState& state) {
  state.refreshed = false;
  auto settings = co_await read_settings(context, state);
  if (!settings.identity) co_return settings.outcome;
  RoundIdentity identity = std::move(*settings.identity);

  co_await save_pending_pause(context, identity);

  const auto fail = [&](std::string message) {
    return upload_fail(state, std::move(message), context.clock->now_ms(), context.jitter);
  };
  bool any_uploaded = false;
  for (int pass = 0; pass < kMaxBatchesPerRound; ++pass) {
    const size_t limit = std::clamp<size_t>(state.batch_size, 1, kMaxBatchEvents);
    EventBatch batch;
    {
      auto outbox = context.outbox.lock();
      if (outbox.poisoned()) co_return fail("outbox unavailable");
      auto read = outbox_pending_batch(*outbox, identity.user, limit,
                                       [&batch](PendingRow&& row) { return batch.offer(std::move(row)); });
      if (!read) {
        if (read.error().kind() == OutboxError::Kind::NotOwner) {
          // Another account's outbox (or one not claimed yet): nothing of it may be sent, nothing is pruned.
          outbox.unlock();
          if (context.claim_retry) context.claim_retry->notify_one();
          co_return RoundOutcome{};
        }
        kLog.error("{}", outbox_error_text(read.error()));
        co_return fail("outbox unreadable");
      }
    }
    if (batch.empty()) break;

    const size_t sent_count = batch.size();
    ApiRequest request{HttpMethod::Post, "/v1/events", batch.body(), kBatchTimeoutMs};
    auto sent = co_await host::api_send(context.api, std::move(request), identity.token);
    if (!sent) co_return fail(text_of(sent.error()));

    if (sent->status == 200) {
      state.failures = 0;
      state.retry_at_ms.reset();
      state.batch_size = std::min(state.batch_size * 2, kMaxBatchEvents);
      auto response = read_event_batch_response(sent->body);
      if (!response) co_return fail("unreadable answer");
      MarkOutcome marked;
      {
        auto outbox = context.outbox.lock();
        if (outbox.poisoned()) co_return fail("outbox unavailable");
        auto applied = outbox_mark_uploaded(*outbox, batch.rows(), response->results, context.clock->now_ms());
        if (!applied) {
          outbox.unlock();
          kLog.error("{}", outbox_error_text(applied.error()));
          co_return fail("outbox write failed");
        }
        marked = *applied;
      }
      any_uploaded = any_uploaded || marked.marked > 0;
      if (marked.rejected > 0) kLog.warn("server refused {} event(s) (dropped, A28)", marked.rejected);
      record_upload_success(*context.status, any_uploaded, context.clock->now_ms());
      // An answer that settles none of the events would have the same batch sent again at once, up to 200 times.
      if (marked.marked == 0 && marked.rejected == 0) break;
      continue;
    }

    if (sent->status == 401 && !state.refreshed) {
      state.refreshed = true;
      if (!co_await context.tokens->refresh_after_unauthorized(identity.token)) co_return fail("session refresh failed");
      auto token = co_await context.tokens->access_token();
      if (!token) co_return fail("session refresh failed");
      // The refreshed session is another account's: its outbox is not this round's business.
      if (token->user_id != identity.user) co_return RoundOutcome{};
      identity.token = std::move(token->token);
      continue;
    }

    if (sent->status == 413) {
      state.batch_size = sent_count < 3 ? 1 : sent_count / 2;
      if (sent_count >= 2) continue;
      kLog.warn("an event too large for the server was dropped (413)");
      auto outbox = context.outbox.lock();
      // The row that was sent, not whichever is oldest now: the outbox may have been claimed meanwhile.
      if (!outbox.poisoned()) (void)outbox_drop_pending(*outbox, identity.user, batch.rows().front().seq);
      continue;
    }

    co_return fail("server answered " + std::to_string(sent->status));
  }
  co_return prune(context);
}

}  // namespace quv::app
