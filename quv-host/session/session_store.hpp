// The one signed-in session of the program: the stored session (kept in the vault across runs), the access token in
// memory, and why the program is signed out when it is. At most one refresh request is in flight; callers holding
// a stale token share its outcome; a refresh never overwrites a sign-in or sign-out that happened while it ran; and
// subscribers are woken only when the signed-in identity or the sign-out reason changes.
#pragma once

#include "quv-core/expected/expected.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-core/sync/watch.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/net/refresh.hpp"
#include "quv-host/net/service_client.hpp"
#include "quv-host/session/async_mutex.hpp"
#include "quv-host/session/stored_session.hpp"
#include "quv-host/session/vault.hpp"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quv::host {

enum class SignOutReason { SignedOut, RefreshRejected, RefreshLost, Unauthorized, NoSession, KeychainUnavailable };

// "signed_out", "refresh_rejected", "refresh_lost", "unauthorized", "no_session", "keychain_unavailable"
std::string_view wire_name(SignOutReason reason);

struct SessionStatus {
  bool signed_in = false;
  std::string user_id;    // signed in only
  std::string device_id;  // signed in only
  std::optional<SignOutReason> reason;  // signed out only

  static SessionStatus signed_in_as(std::string user_id, std::string device_id);
  static SessionStatus signed_out(std::optional<SignOutReason> reason);
  bool operator==(const SessionStatus&) const = default;
};

// {"state":"signed_in","user_id":..,"device_id":..} or {"state":"signed_out","reason":.. or null}
std::string write_session_status_json(const SessionStatus& status);

struct AccessToken {
  std::string token;
  std::string user_id;
  uint64_t generation = 0;  // hand it back to refresh_session when the service refuses the token
};

enum class TokenError {
  SignedOut,    // no session, or the refresh ended it
  Unavailable,  // a session exists, but its token ran out and could not be refreshed just now
};

enum class RefreshOutcome { SignedOut, TryLater, Usable };

inline constexpr int64_t kAccessTokenLifetimeMs = 900'000;
inline constexpr int64_t kLostRefreshWaitMs = 11'000;

// A receiver of the session status: the latest value, and a wait for the next change. Values replaced before the
// receiver looked are skipped.
class StatusReceiver {
 public:
  explicit StatusReceiver(std::shared_ptr<sync::Watch<SessionStatus>> watch)
      : watch_(std::move(watch)), seen_(watch_->version()) {}

  // Waits until the value changes after the last one this receiver saw; true then (false is never given while the
  // store lives).
  boost::asio::awaitable<bool> changed();
  // The latest value, which counts as seen from now on.
  SessionStatus borrow_and_update();
  SessionStatus borrow() const { return watch_->get(); }
  // Whether a value newer than the last one seen is waiting.
  bool has_changed() const { return watch_->version() > seen_; }

 private:
  std::shared_ptr<sync::Watch<SessionStatus>> watch_;
  uint64_t seen_;
};

class SessionStore {
 public:
  // How the store waits between the two refresh attempts of a lost refresh; replaced in tests.
  using Sleep = std::function<boost::asio::awaitable<void>(int64_t ms)>;

  // The store runs the vault's blocking calls on `runtime`'s blocking pool; it must outlive the store. Uses the
  // core's clock.
  SessionStore(std::shared_ptr<SessionVault> vault, std::shared_ptr<ServiceCore> core, sync::Runtime& runtime,
               Sleep sleep = {});

  // Reads the vault once; concurrent callers wait for the one load. A load cancelled before it finished leaves
  // the store unloaded and the next caller loads again.
  boost::asio::awaitable<void> load_session();
  boost::asio::awaitable<SessionStatus> current_session_status();
  // A token valid for at least `min_validity_ms` more, refreshed first when needed.
  boost::asio::awaitable<Expected<AccessToken, TokenError>> access_token(int64_t min_validity_ms);
  boost::asio::awaitable<RefreshOutcome> refresh_session(uint64_t generation);
  // After a 401: refreshes only when `refused` is still the current token; true when a usable session exists.
  boost::asio::awaitable<bool> refresh_after_unauthorized(std::string refused);
  // Installs new tokens issued at `issued_at_ms`. Without `expected_epoch` (a sign-in) it replaces any session;
  // with one (a refresh) only the session of that epoch. Callers load first. True when installed.
  boost::asio::awaitable<bool> save_session(AuthTokens tokens, int64_t issued_at_ms,
                                            std::optional<uint64_t> expected_epoch);
  boost::asio::awaitable<void> sign_out_session(SignOutReason reason);
  StatusReceiver subscribe_status() { return StatusReceiver(status_); }

  // The status as held now, without loading.
  SessionStatus status_now() const;
  // The access token when a session and a token are held and the clock is strictly before its expiry; without
  // loading. For the logout request of a sign-out.
  std::optional<std::string> unexpired_token_now() const;

  const std::shared_ptr<ServiceCore>& core() const { return core_; }

 private:
  struct State {
    std::optional<StoredSession> stored;
    std::optional<std::string> token;
    int64_t token_expires_at_ms = 0;
    uint64_t token_generation = 0;
    uint64_t epoch = 0;
    std::optional<SignOutReason> reason;
  };

  SessionStatus status_locked() const;
  void publish_session_status();
  bool has_stored() const;
  boost::asio::awaitable<bool> clear_session_if_current(uint64_t expected_epoch, SignOutReason reason);
  // The caller holds write_lock_.
  boost::asio::awaitable<void> clear_session(SignOutReason reason);
  boost::asio::awaitable<RefreshOutcome> settle_refresh(RefreshAnswer answer, int64_t issued_at_ms,
                                                        uint64_t start_epoch, bool second_attempt);
  // The text written to the vault for `stored`; logs when the next start could not read it.
  static std::string stored_text(const StoredSession& stored);
  // Makes `stored` with `access_token` the session in memory (the vault was written already) and publishes it.
  void install(StoredSession stored, std::string access_token, int64_t issued_at_ms);
  // A refreshed session written to the vault at once on the calling thread, when the write lock is free and the
  // session is still the one of `start_epoch`; none when that cannot be done now (the caller then saves as usual).
  std::optional<bool> save_refreshed_now(AuthTokens& tokens, int64_t issued_at_ms, uint64_t start_epoch);

  std::shared_ptr<SessionVault> vault_;
  std::shared_ptr<ServiceCore> core_;
  sync::Runtime& runtime_;
  Sleep sleep_;
  std::shared_ptr<sync::Watch<SessionStatus>> status_;
  mutable std::mutex state_mutex_;
  State state_;
  std::atomic<bool> loaded_{false};
  AsyncMutex load_lock_;
  AsyncMutex refresh_lock_;
  AsyncMutex write_lock_;
};

}  // namespace quv::host
