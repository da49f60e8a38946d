#include "app/upload/upload_round.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/upload/event_batch.hpp"
#include "quv-core/events/server_settings.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/outbox/operations.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {
namespace {

constexpr log::Logger kUploadRoundLog{kUploadLogTarget};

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
      co_return SettingsStep{{}, upload_fail(state, text_of(called.error()), *context.clock, context.jitter)};
    }
    const host::ApiAnswer& answer = called->answer;
    if (answer.status == 401 && !settings_refreshed) {
      settings_refreshed = true;
      if (co_await context.tokens->refresh_after_unauthorized(called->token.token)) continue;
      co_return SettingsStep{{}, upload_fail(state, "session refresh failed", *context.clock, context.jitter)};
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
    kUploadRoundLog.warn("pause not saved on the server ({})", host::api_error_text(sent.error()));
  } else if (sent->status != 200) {
    kUploadRoundLog.warn("pause not saved on the server ({})", sent->status);
  } else {
    context.tracker.send(tracker_command::PauseSynced{paused});
  }
}

// What storing a batch's answer came to.
struct Stored {
  bool poisoned = false;  // the outbox lock was poisoned: nothing was stored
  Expected<MarkOutcome, OutboxError> marked = MarkOutcome{};
};

Stored store(const Outbox& outbox, std::span<const SentRow> rows, std::span<const EventItemResult> results,
             int64_t now_ms) {
  auto db = outbox.lock();
  if (db.poisoned()) return Stored{true};
  return Stored{false, outbox_mark_uploaded(*db, rows, results, now_ms)};
}

// The answer has a result for every event of the batch, so no row of it can be due again before the next batch.
bool settles_every_row(std::span<const SentRow> rows, std::span<const EventItemResult> results) {
  const auto matched = match_results(rows, results);
  return static_cast<size_t>(std::count_if(matched.begin(), matched.end(), [](const auto& row) {
           return row.has_value();
         })) == rows.size();
}

bool owns_outbox(const Outbox& outbox, std::string_view user) {
  auto db = outbox.lock();
  if (db.poisoned()) return false;
  auto owned = outbox_owned_by(*db, user);
  return owned && *owned;
}

// A batch its answer settled whole, stored while the next batch is in flight.
struct SettledBatch {
  EventBatch batch;
  std::vector<EventItemResult> results;
};

// The outbox work of the blocking pool while a batch is in flight: the previous batch's answer is stored and the
// batch after this one is read, so that it can go as soon as this one is settled.
struct InFlightWork {
  struct Done {
    std::optional<Stored> stored;    // when there was a settled batch to store
    std::optional<EventBatch> next;  // when the next batch read cleanly and holds rows
  };

  Outbox outbox;
  std::string user;
  std::optional<SettledBatch> settled;
  int64_t now_ms = 0;
  bool read_next = false;
  int64_t after_seq = 0;
  size_t limit = 0;

  Done operator()() {
    Done done;
    if (settled) done.stored = store(outbox, settled->batch.rows(), settled->results, now_ms);
    if (!read_next) return done;
    auto db = outbox.lock();
    if (db.poisoned()) return done;
    EventBatch next;
    auto read = outbox_pending_batch(
        *db, user, limit, [&next](PendingRow&& row) { return next.offer(std::move(row)); }, after_seq);
    // A read that failed is left to the round's own read, which meets the failure again and reports it.
    if (read && !next.empty()) done.next = std::move(next);
    return done;
  }
};

// The head event, refused alone once more, is kept but no longer sent once it has been refused alone for too long,
// counted in the outbox across restarts; false when it stays (or could not be set aside).
bool set_aside_when_due(UploadContext& context, std::string_view user, const EventBatch& batch) {
  const int64_t seq = batch.rows().front().seq;
  const int64_t now = context.clock->now_ms();
  auto outbox = context.outbox.lock();
  if (outbox.poisoned()) return false;
  auto counted = outbox_count_lone_refusal(*outbox, user, seq, now);
  if (!counted) {
    kUploadRoundLog.error("{}", outbox_error_text(counted.error()));
    return false;
  }
  if (!*counted || !set_aside_due(**counted, now)) return false;
  auto changed = outbox_set_aside(*outbox, user, seq, now);
  if (!changed) {
    kUploadRoundLog.error("{}", outbox_error_text(changed.error()));
    return false;
  }
  kUploadRoundLog.warn("an event {} was set aside: {}", batch.rows().front().id, kSetAsideWhy);
  return true;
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

  const auto fail = [&](std::string message, std::optional<int64_t> retry_after_ms = std::nullopt) {
    return upload_fail(state, std::move(message), *context.clock, context.jitter, retry_after_ms);
  };
  // Applies what storing a batch's answer came to: the round's failure, or its counts and the upload time.
  bool any_uploaded = false;
  const auto settle = [&](const Stored& stored) -> std::optional<RoundOutcome> {
    if (stored.poisoned) return fail("outbox unavailable");
    if (!stored.marked) {
      kUploadRoundLog.error("{}", outbox_error_text(stored.marked.error()));
      return fail("outbox write failed");
    }
    any_uploaded = any_uploaded || stored.marked->marked > 0;
    if (stored.marked->rejected > 0) kUploadRoundLog.warn("server refused {} event(s) (dropped, A28)", stored.marked->rejected);
    record_upload_success(*context.status, any_uploaded, context.clock->now_ms());
    return std::nullopt;
  };

  std::optional<EventBatch> next;        // read while the batch before it was in flight
  std::optional<SettledBatch> settled;   // settled whole by its answer, not stored yet
  for (int pass = 0; pass < kMaxBatchesPerRound; ++pass) {
    EventBatch batch;
    if (next) {
      batch = std::move(*next);
      next.reset();
    } else {
      const size_t limit = std::clamp<size_t>(state.batch_size, 1, kMaxBatchEvents);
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
        kUploadRoundLog.error("{}", outbox_error_text(read.error()));
        co_return fail("outbox unreadable");
      }
      if (batch.empty()) break;
    }

    // The following batch is read at the size a 200 answer to this one gives.
    const bool storing = settled.has_value();
    InFlightWork work{context.outbox,
                      identity.user,
                      std::move(settled),
                      context.clock->now_ms(),
                      pass + 1 < kMaxBatchesPerRound,
                      batch.rows().back().seq,
                      std::min(state.batch_size * 2, kMaxBatchEvents)};
    settled.reset();

    const size_t sent_count = batch.size();
    std::string body = batch.body();
    const size_t body_bytes = body.size();
    // The request is handed over before the outbox job is queued: waking the blocking pool can cost this thread
    // its processor for as long as the job runs, and the request must not wait for that.
    ApiRequest request{HttpMethod::Post, "/v1/events", std::move(body), kBatchTimeoutMs};
    auto sending = context.runtime.spawn(host::api_send(context.api, std::move(request), identity.token));
    auto working = context.runtime.spawn_blocking(std::move(work));
    auto answered = co_await sync::async_recv(sending);
    auto worked = co_await sync::async_recv(working);
    // A send task that never finished (the runtime stopping) counts as a network failure.
    Expected<host::ApiAnswer, ApiError> sent =
        answered ? std::move(*answered) : Expected<host::ApiAnswer, ApiError>(unexpected(ApiError::Network));
    // A job that ended by an exception may have left the stored answer half done and the lock poisoned.
    InFlightWork::Done done;
    if (worked) done = std::move(*worked);
    if (!worked && storing) done.stored = Stored{true};
    if (done.stored) {
      if (auto failed = settle(*done.stored)) co_return *failed;
    }
    if (!sent) co_return fail(text_of(sent.error()));

    if (sent->status == 200) {
      // Only an answer the round can read counts as the service taking the batch: one that cannot be read is a
      // failure like any other and keeps the back-off growing.
      auto response = read_event_batch_response(sent->body);
      if (!response) co_return fail("unreadable answer");
      state.backoff.clear();
      state.batch_size = std::min(state.batch_size * 2, kMaxBatchEvents);
      // Every row of this batch settled and the outbox still the round's: the next batch holds only later rows,
      // so it goes now and this answer is stored while it is in flight. Otherwise the answer is stored first and
      // the next batch read again, as rows may be due again or the outbox may have changed hands.
      if (done.next && settles_every_row(batch.rows(), response->results) &&
          owns_outbox(context.outbox, identity.user)) {
        settled = SettledBatch{std::move(batch), std::move(response->results)};
        next = std::move(done.next);
        continue;
      }
      const Stored stored = store(context.outbox, batch.rows(), response->results, context.clock->now_ms());
      if (auto failed = settle(stored)) co_return *failed;
      // An answer that settles none of the events would have the same batch sent again at once, up to 200 times.
      if (stored.marked->marked == 0 && stored.marked->rejected == 0) break;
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
      // A body no service can be expected to take is split at once, and a single event that alone makes such a
      // body is given up. A 413 to a smaller body says the service (or a proxy in front of it) is failing: nothing
      // is dropped for it, the next round sends a smaller batch after the back-off.
      if (body_bytes <= kBodyEveryServiceTakes) {
        if (sent_count == 1 && set_aside_when_due(context, identity.user, batch)) continue;
        co_return fail("server answered 413", sent->retry_after_ms);
      }
      if (sent_count >= 2) continue;
      kUploadRoundLog.warn("an event too large for the server was dropped (413)");
      auto outbox = context.outbox.lock();
      // The row that was sent, not whichever is oldest now: the outbox may have been claimed meanwhile.
      if (!outbox.poisoned()) (void)outbox_drop_pending(*outbox, identity.user, batch.rows().front().seq);
      continue;
    }

    co_return fail("server answered " + std::to_string(sent->status), sent->retry_after_ms);
  }
  co_return prune(context);
}

}  // namespace quv::app
