// POST /v1/auth/verify: a sign-in proof (an e-mail address with its code, a link's token, or a Google token with its
// PKCE verifier) for tokens, which are saved as the session at once. The page only ever sees a copy of the answer
// in which both tokens read "held-by-desktop".
#pragma once

#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/net/ipc_error.hpp"
#include "quv-host/net/service_client.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/session/session_store.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>
#include <variant>

namespace quv::host {

struct VerifyCode {
  std::string email;
  std::string code;
};
struct VerifyToken {
  std::string token;
};
struct VerifyGoogle {
  std::string token;
  std::string code_verifier;
};
using VerifyRequest = std::variant<VerifyCode, VerifyToken, VerifyGoogle>;
// What the commands hand over; a Token proof may turn into a Google one when a Google sign-in is pending.
using SignInProof = std::variant<VerifyCode, VerifyToken>;

inline constexpr std::string_view kHeldByDesktop = "held-by-desktop";

// The request body: the proof's members and "device", in ascending order of their names.
json::Value verify_request_body(const VerifyRequest& request, const DeviceInfo& device);

// The six members of the answer with both tokens replaced, in ascending order of their names.
json::Value sign_in_page_copy(const AuthTokens& tokens);

struct VerifyOutcome {
  enum class Kind { Verified, Refused, Failed };
  Kind kind = Kind::Failed;
  SessionStatus status;     // Verified
  json::Value page_copy;    // Verified
  ServiceAnswer answer;     // Refused: the service's answer, any status but 200
  IpcError error;           // Failed
};

boost::asio::awaitable<VerifyOutcome> verify_sign_in(std::shared_ptr<ServiceClient> client, VerifyRequest request);
boost::asio::awaitable<VerifyOutcome> run_verify(std::shared_ptr<ServiceClient> client, SignInProof proof);
boost::asio::awaitable<Expected<SessionStatus, IpcError>> verify_with(std::shared_ptr<ServiceClient> client,
                                                                      SignInProof proof);

}  // namespace quv::host
