// POST /v1/auth/refresh: a stored refresh token for new tokens, with the four outcomes the session store acts on.
#pragma once

#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/net/service_client.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

namespace quv::host {

struct RefreshAnswer {
  enum class Kind {
    Refreshed,  // 200 with readable tokens
    Rejected,   // 401
    Lost,       // 409
    Transient,  // anything else: other statuses, an unreadable 200, any failure of the sender
  };
  Kind kind = Kind::Transient;
  std::optional<AuthTokens> tokens;  // with Refreshed
};

struct RefreshRequest {
  json::Value body;  // {"refresh_token": ...}
  std::shared_ptr<ServiceCore> core;
};

RefreshRequest refresh_body(std::string refresh_token, std::shared_ptr<ServiceCore> core);

boost::asio::awaitable<RefreshAnswer> post_refresh(RefreshRequest request);

}  // namespace quv::host
