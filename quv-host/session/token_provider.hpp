// The narrow door through which the application's own API caller (and with it the upload, the meeting upload and
// the nudge answers) gets an access token and reports a refused one, without seeing the session's insides.
#pragma once

#include "quv-core/expected/expected.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/session/session_store.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

namespace quv::host {

inline constexpr int64_t kTokenMinValidityMs = 60'000;

class TokenProvider {
 public:
  virtual ~TokenProvider() = default;
  // A token with at least 60 seconds left (or, after a passing refresh failure, the old one still valid).
  virtual boost::asio::awaitable<Expected<AccessToken, TokenError>> access_token() = 0;
  // After the service refused `token`: true when a usable session exists afterwards.
  virtual boost::asio::awaitable<bool> refresh_after_unauthorized(std::string token) = 0;
};

// The provider over the interface host's service client.
class HostTokenProvider final : public TokenProvider {
 public:
  explicit HostTokenProvider(std::shared_ptr<ServiceClient> client) : client_(std::move(client)) {}

  boost::asio::awaitable<Expected<AccessToken, TokenError>> access_token() override {
    co_return co_await client_->session().access_token(kTokenMinValidityMs);
  }
  boost::asio::awaitable<bool> refresh_after_unauthorized(std::string token) override {
    co_return co_await client_->session().refresh_after_unauthorized(std::move(token));
  }

 private:
  std::shared_ptr<ServiceClient> client_;
};

}  // namespace quv::host
