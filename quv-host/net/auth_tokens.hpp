// The service's answer to a sign-in and to a token refresh.
#pragma once

#include "quv-core/json/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quv::host {

struct AuthTokens {
  std::string access_token;
  std::string access_expires_at;   // the service's text, never interpreted
  std::string refresh_token;
  std::string refresh_expires_at;  // the service's text, stored unchanged
  json::Value user;                // an object with a string "id"
  std::string device_id;

  // The "id" member of `user`; empty when `user` has none (which read_auth_tokens never lets through).
  std::string user_id() const;
};

// The six members are required with their types, others are ignored; a repeated member, text after the object or a
// `user` without a string "id" makes the answer unreadable.
std::optional<AuthTokens> read_auth_tokens(std::string_view body);

}  // namespace quv::host
