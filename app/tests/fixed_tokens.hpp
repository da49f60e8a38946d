// A session whose token never changes, for tests about what an upload does with its store rather than about
// refreshing.
#pragma once

#include <string>

#include "quv-host/session/token_provider.hpp"

namespace quv::app::testing {

class FixedTokens final : public host::TokenProvider {
 public:
  FixedTokens(std::string token, std::string user) : token_(std::move(token)), user_(std::move(user)) {}
  boost::asio::awaitable<Expected<host::AccessToken, host::TokenError>> access_token() override {
    co_return host::AccessToken{token_, user_, 1};
  }
  boost::asio::awaitable<bool> refresh_after_unauthorized(std::string) override { co_return false; }

 private:
  std::string token_;
  std::string user_;
};

}  // namespace quv::app::testing
