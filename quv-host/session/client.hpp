// The shared handle that the interface host keeps on the service: the HTTP core, the signed-in session over it and
// the Google sign-in waiting for its link. The live connection and the session watcher receive the same handle.
#pragma once

#include "quv-host/net/service_client.hpp"
#include "quv-host/session/session_store.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quv::host {

inline constexpr int64_t kPendingGoogleLifetimeMs = 600'000;

// A Google sign-in started in the browser: its PKCE verifier and when it started (the client's clock).
struct PendingGoogleSignIn {
  std::string verifier;
  int64_t started_ms = 0;
};

class ServiceClient {
 public:
  ServiceClient(std::shared_ptr<ServiceCore> core, std::shared_ptr<SessionStore> session)
      : core_(std::move(core)), session_(std::move(session)) {}

  // The core and a session store over `vault`, sharing the core's clock.
  static Expected<std::shared_ptr<ServiceClient>, IpcError> create(std::string_view version,
                                                                   std::string_view base_url,
                                                                   std::shared_ptr<SessionVault> vault,
                                                                   sync::Runtime& runtime,
                                                                   std::shared_ptr<Clock> clock = system_clock());

  // The program's own: the build's version text and service URL, the system clock.
  static Expected<std::shared_ptr<ServiceClient>, IpcError> create(std::shared_ptr<SessionVault> vault,
                                                                   sync::Runtime& runtime);

  const std::shared_ptr<ServiceCore>& core() const { return core_; }
  SessionStore& session() const { return *session_; }
  const std::shared_ptr<SessionStore>& session_ptr() const { return session_; }
  const url::Url& base_url() const { return core_->base_url(); }
  const DeviceInfo& device() const { return core_->device(); }
  int64_t now_ms() const { return core_->now_ms(); }

  // Replaces any pending Google sign-in.
  void set_pending_google(PendingGoogleSignIn pending);
  // Takes the pending sign-in out, leaving the slot empty.
  std::optional<PendingGoogleSignIn> take_pending_google();
  // Runs `fn` on the slot under its lock (for a check and a take that must not be split).
  template <class F>
  auto with_pending_google(F&& fn) {
    std::lock_guard lock(pending_google_mutex_);
    return fn(pending_google_);
  }

 private:
  std::shared_ptr<ServiceCore> core_;
  std::shared_ptr<SessionStore> session_;
  std::mutex pending_google_mutex_;
  std::optional<PendingGoogleSignIn> pending_google_;
};

// Whether a pending sign-in started at `started_ms` may still be used at `now_ms`: at most 600,000 ms old, and a
// start in the future counts as fresh.
bool is_pending_google_fresh(int64_t started_ms, int64_t now_ms);

boost::asio::awaitable<Expected<ServiceAnswer, IpcError>> send_request(const ServiceClient& client,
                                                                       ServiceRequest request);

// Sends a request (its own bearer token is ignored) with the session's access token, refreshing once after a 401
// and sending once more with the new token; so at most one refresh and two sends. Signed out, it goes without a
// token; while no token can be had for now, or when the refresh fails for a passing reason, it is network
// "The api can't be reached." without sending. A 401 that no refresh can help is given back as the answer.
boost::asio::awaitable<Expected<ServiceAnswer, IpcError>> send_authorized(const ServiceClient& client,
                                                                          ServiceRequest request);

}  // namespace quv::host
