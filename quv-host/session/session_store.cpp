#include "quv-host/session/session_store.hpp"

#include "quv-core/log/log.hpp"

#include <limits>

// GCC 12 destroys a capturing lambda or a braced aggregate twice when it is built as a temporary inside a statement
// that holds a co_await: jobs and requests are named before they are awaited.

namespace quv::host {
namespace {

constexpr log::Logger kSessionStoreLog{"quv_host::session"};

int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return sum;
}

// The user id of a token answer: `user` must be an object whose "id" is a string.
std::optional<std::string> user_id_of(const AuthTokens& tokens) {
  if (!tokens.user.is_object()) return std::nullopt;
  const json::Value* id = json::find_member(tokens.user, "id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace

std::string_view wire_name(SignOutReason reason) {
  switch (reason) {
    case SignOutReason::SignedOut: return "signed_out";
    case SignOutReason::RefreshRejected: return "refresh_rejected";
    case SignOutReason::RefreshLost: return "refresh_lost";
    case SignOutReason::Unauthorized: return "unauthorized";
    case SignOutReason::NoSession: return "no_session";
    case SignOutReason::KeychainUnavailable: return "keychain_unavailable";
  }
  return "signed_out";
}

SessionStatus SessionStatus::signed_in_as(std::string user_id, std::string device_id) {
  return SessionStatus{true, std::move(user_id), std::move(device_id), std::nullopt};
}

SessionStatus SessionStatus::signed_out(std::optional<SignOutReason> reason) {
  return SessionStatus{false, {}, {}, reason};
}

std::string write_session_status_json(const SessionStatus& status) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  if (status.signed_in) {
    writer.key("state").string("signed_in");
    writer.key("user_id").string(status.user_id);
    writer.key("device_id").string(status.device_id);
  } else {
    writer.key("state").string("signed_out");
    writer.key("reason");
    if (status.reason) {
      writer.string(wire_name(*status.reason));
    } else {
      writer.null();
    }
  }
  writer.end_object();
  return out;
}

boost::asio::awaitable<bool> StatusReceiver::changed() {
  const auto newer = co_await sync::async_changed(*watch_, seen_);
  if (!newer) co_return false;
  seen_ = newer->version;
  co_return true;
}

SessionStatus StatusReceiver::borrow_and_update() {
  auto current = watch_->read();
  seen_ = current.version;
  return std::move(current.value);
}

SessionStore::SessionStore(std::shared_ptr<SessionVault> vault, std::shared_ptr<ServiceCore> core,
                           sync::Runtime& runtime, Sleep sleep)
    : vault_(std::move(vault)),
      core_(std::move(core)),
      runtime_(runtime),
      sleep_(std::move(sleep)),
      status_(std::make_shared<sync::Watch<SessionStatus>>(SessionStatus::signed_out(std::nullopt))) {
  if (!sleep_) {
    sleep_ = [](int64_t ms) -> boost::asio::awaitable<void> {
      co_await sync::sleep_for(std::chrono::milliseconds(ms));
    };
  }
}

SessionStatus SessionStore::status_locked() const {
  if (state_.stored) return SessionStatus::signed_in_as(state_.stored->user_id, state_.stored->device_id);
  return SessionStatus::signed_out(state_.reason);
}

SessionStatus SessionStore::status_now() const {
  std::lock_guard lock(state_mutex_);
  return status_locked();
}

bool SessionStore::has_stored() const {
  std::lock_guard lock(state_mutex_);
  return state_.stored.has_value();
}

std::optional<std::string> SessionStore::unexpired_token_now() const {
  std::optional<std::string> token;
  int64_t expires_at = 0;
  {
    std::lock_guard lock(state_mutex_);
    if (!state_.stored || !state_.token) return std::nullopt;
    token = state_.token;
    expires_at = state_.token_expires_at_ms;
  }
  if (core_->now_ms() < expires_at) return token;
  return std::nullopt;
}

void SessionStore::publish_session_status() {
  // Held across the replacement so that publications land in the order of the changes they report.
  std::lock_guard lock(state_mutex_);
  status_->set_if_changed(status_locked());
}

boost::asio::awaitable<void> SessionStore::load_session() {
  if (loaded_.load()) co_return;
  auto loading = co_await load_lock_.lock();
  if (loaded_.load()) co_return;
  uint64_t epoch = 0;
  {
    std::lock_guard lock(state_mutex_);
    epoch = state_.epoch;
  }
  auto read_job = [vault = vault_] { return vault->read(); };
  auto read = co_await runtime_.run_blocking(std::move(read_job));
  const VaultRead outcome = read ? std::move(*read) : VaultRead{VaultReadStatus::Failure, {}};
  bool delete_entry = false;
  {
    std::lock_guard lock(state_mutex_);
    if (state_.epoch == epoch) {
      switch (outcome.status) {
        case VaultReadStatus::Nothing: state_.reason.reset(); break;
        case VaultReadStatus::Failure: state_.reason = SignOutReason::KeychainUnavailable; break;
        case VaultReadStatus::Text:
          if (auto stored = read_stored_session(outcome.text)) {
            state_.stored = std::move(*stored);
          } else {
            state_.reason = SignOutReason::NoSession;
            delete_entry = true;
          }
          break;
      }
    }
  }
  if (delete_entry) {
    auto writing = co_await write_lock_.lock();
    auto remove_job = [vault = vault_] { return vault->remove(); };
    (void)co_await runtime_.run_blocking(std::move(remove_job));
  }
  publish_session_status();
  loaded_.store(true);
}

boost::asio::awaitable<SessionStatus> SessionStore::current_session_status() {
  co_await load_session();
  co_return status_now();
}

boost::asio::awaitable<bool> SessionStore::save_session(AuthTokens tokens, int64_t issued_at_ms,
                                                        std::optional<uint64_t> expected_epoch) {
  auto user_id = user_id_of(tokens);
  if (!user_id) co_return false;
  auto writing = co_await write_lock_.lock();
  {
    std::lock_guard lock(state_mutex_);
    if (expected_epoch && *expected_epoch != state_.epoch) co_return false;
    if (!expected_epoch) ++state_.epoch;
  }
  StoredSession stored{1, std::move(tokens.refresh_token), std::move(tokens.refresh_expires_at), std::move(*user_id),
                       std::move(tokens.device_id)};
  auto write_job = [vault = vault_, text = stored_text(stored)] { return vault->write(text); };
  const auto written = co_await runtime_.run_blocking(std::move(write_job));
  if (!written || !*written) kSessionStoreLog.warn("the session could not be saved to the keychain");
  install(std::move(stored), std::move(tokens.access_token), issued_at_ms);
  co_return true;
}

std::string SessionStore::stored_text(const StoredSession& stored) {
  std::string text = write_stored_session(stored);
  if (!read_stored_session(text)) {
    // Written all the same, so that the loss at the next start has a visible cause.
    kSessionStoreLog.warn("the session from the service breaks the stored session's limits; the next start will not read it");
  }
  return text;
}

void SessionStore::install(StoredSession stored, std::string access_token, int64_t issued_at_ms) {
  {
    std::lock_guard lock(state_mutex_);
    state_.stored = std::move(stored);
    state_.token = std::move(access_token);
    state_.token_expires_at_ms = saturating_add(issued_at_ms, kAccessTokenLifetimeMs);
    ++state_.token_generation;
    state_.reason.reset();
  }
  publish_session_status();
}

std::optional<bool> SessionStore::save_refreshed_now(AuthTokens& tokens, int64_t issued_at_ms, uint64_t start_epoch) {
  auto writing = write_lock_.try_lock();
  if (!writing) return std::nullopt;  // a sign-in or sign-out is under way: it decides, the ordinary save follows
  auto user_id = user_id_of(tokens);
  if (!user_id) return false;
  {
    std::lock_guard lock(state_mutex_);
    if (state_.epoch != start_epoch) return false;
  }
  StoredSession stored{1, std::move(tokens.refresh_token), std::move(tokens.refresh_expires_at), std::move(*user_id),
                       std::move(tokens.device_id)};
  // A blocking call on this worker, bounded by the vault's own time-out: the runtime has other workers, and a
  // refresh comes once per access token's life.
  if (!vault_->write(stored_text(stored))) kSessionStoreLog.warn("the session could not be saved to the keychain");
  install(std::move(stored), std::move(tokens.access_token), issued_at_ms);
  return true;
}

boost::asio::awaitable<void> SessionStore::clear_session(SignOutReason reason) {
  bool was_stored = false;
  {
    std::lock_guard lock(state_mutex_);
    ++state_.epoch;
    was_stored = state_.stored.has_value();
    state_.stored.reset();
    state_.token.reset();
    ++state_.token_generation;
    if (was_stored) state_.reason = reason;  // a second sign-out keeps the first reason
  }
  if (was_stored) {
    auto remove_job = [vault = vault_] { return vault->remove(); };
    const auto removed = co_await runtime_.run_blocking(std::move(remove_job));
    if (!removed || !*removed) kSessionStoreLog.warn("the session could not be removed from the keychain");
  }
  publish_session_status();
}

boost::asio::awaitable<bool> SessionStore::clear_session_if_current(uint64_t expected_epoch, SignOutReason reason) {
  auto writing = co_await write_lock_.lock();
  {
    std::lock_guard lock(state_mutex_);
    if (state_.epoch != expected_epoch) co_return false;
  }
  co_await clear_session(reason);
  co_return true;
}

boost::asio::awaitable<void> SessionStore::sign_out_session(SignOutReason reason) {
  co_await load_session();
  auto writing = co_await write_lock_.lock();
  co_await clear_session(reason);
}

boost::asio::awaitable<Expected<AccessToken, TokenError>> SessionStore::access_token(int64_t min_validity_ms) {
  co_await load_session();
  std::optional<std::string> token;
  int64_t expires_at = 0;
  uint64_t generation = 0;
  std::string user_id;
  {
    std::lock_guard lock(state_mutex_);
    if (!state_.stored) co_return unexpected(TokenError::SignedOut);
    token = state_.token;
    expires_at = state_.token_expires_at_ms;
    generation = state_.token_generation;
    user_id = state_.stored->user_id;
  }
  const int64_t now = core_->now_ms();
  int64_t remaining = 0;
  if (__builtin_sub_overflow(expires_at, now, &remaining)) {
    remaining = expires_at > now ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  if (token && remaining >= min_validity_ms) co_return AccessToken{std::move(*token), std::move(user_id), generation};
  switch (co_await refresh_session(generation)) {
    case RefreshOutcome::Usable: {
      std::lock_guard lock(state_mutex_);
      if (!state_.stored || !state_.token) co_return unexpected(TokenError::SignedOut);
      co_return AccessToken{*state_.token, state_.stored->user_id, state_.token_generation};
    }
    case RefreshOutcome::SignedOut: co_return unexpected(TokenError::SignedOut);
    case RefreshOutcome::TryLater:
      if (token && now < expires_at) co_return AccessToken{std::move(*token), std::move(user_id), generation};
      co_return unexpected(TokenError::Unavailable);
  }
  co_return unexpected(TokenError::Unavailable);
}

boost::asio::awaitable<RefreshOutcome> SessionStore::refresh_session(uint64_t generation) {
  co_await load_session();
  auto refreshing = co_await refresh_lock_.lock();
  std::string refresh_token;
  uint64_t start_epoch = 0;
  {
    std::lock_guard lock(state_mutex_);
    if (!state_.stored) co_return RefreshOutcome::SignedOut;
    // Another refresh or a sign-in already replaced the token the caller saw.
    if (state_.token_generation != generation) co_return RefreshOutcome::Usable;
    refresh_token = state_.stored->refresh_token;
    start_epoch = state_.epoch;
  }
  const int64_t issued_at = core_->now_ms();
  RefreshRequest request = refresh_body(refresh_token, core_);
  RefreshAnswer answer = co_await post_refresh(std::move(request));
  if (answer.kind == RefreshAnswer::Kind::Lost) {
    co_await sleep_(kLostRefreshWaitMs);  // still holding the refresh lock
    {
      std::lock_guard lock(state_mutex_);
      if (state_.epoch != start_epoch) co_return state_.stored ? RefreshOutcome::Usable : RefreshOutcome::SignedOut;
    }
    const int64_t second_issued_at = core_->now_ms();
    RefreshRequest again = refresh_body(refresh_token, core_);
    answer = co_await post_refresh(std::move(again));
    co_return co_await settle_refresh(std::move(answer), second_issued_at, start_epoch, true);
  }
  co_return co_await settle_refresh(std::move(answer), issued_at, start_epoch, false);
}

boost::asio::awaitable<RefreshOutcome> SessionStore::settle_refresh(RefreshAnswer answer, int64_t issued_at_ms,
                                                                    uint64_t start_epoch, bool second_attempt) {
  const auto kept = [&] { return has_stored() ? RefreshOutcome::Usable : RefreshOutcome::SignedOut; };
  switch (answer.kind) {
    case RefreshAnswer::Kind::Refreshed:
      // The service has spent the old refresh token: until the new one is in the vault, a kill leaves a session that
      // can never be refreshed. It is written first thing, here on this thread, rather than after a turn for the
      // write lock and one in the blocking pool's queue behind whatever the pool is busy with.
      if (auto saved = save_refreshed_now(*answer.tokens, issued_at_ms, start_epoch)) {
        co_return *saved ? RefreshOutcome::Usable : kept();
      }
      if (co_await save_session(std::move(*answer.tokens), issued_at_ms, start_epoch)) co_return RefreshOutcome::Usable;
      co_return kept();
    case RefreshAnswer::Kind::Rejected:
      if (co_await clear_session_if_current(start_epoch, SignOutReason::RefreshRejected)) {
        co_return RefreshOutcome::SignedOut;
      }
      co_return kept();
    case RefreshAnswer::Kind::Lost:
      // Only a second attempt gets here; the first waits and tries again.
      (void)second_attempt;
      if (co_await clear_session_if_current(start_epoch, SignOutReason::RefreshLost)) co_return RefreshOutcome::SignedOut;
      co_return kept();
    case RefreshAnswer::Kind::Transient: {
      bool same_epoch = false;
      {
        std::lock_guard lock(state_mutex_);
        same_epoch = state_.epoch == start_epoch;
      }
      if (same_epoch) co_return RefreshOutcome::TryLater;
      co_return kept();
    }
  }
  co_return RefreshOutcome::TryLater;
}

boost::asio::awaitable<bool> SessionStore::refresh_after_unauthorized(std::string refused) {
  co_await load_session();
  uint64_t generation = 0;
  {
    std::lock_guard lock(state_mutex_);
    if (!state_.stored) co_return false;
    if (!state_.token || *state_.token != refused) co_return true;
    generation = state_.token_generation;
  }
  co_return co_await refresh_session(generation) == RefreshOutcome::Usable;
}

}  // namespace quv::host
