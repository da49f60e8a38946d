// What crosses between the page and `api_fetch`: the request it hands over, the sign-in proof read from the body of
// a sign-in verification sent through the proxy, and the answer it gets back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/types.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-host/net/http_client.hpp"
#include "quv-host/net/proxy_body.hpp"
#include "quv-host/net/sign_in.hpp"

namespace quv::app {

struct ProxyRequest {
  std::string method;
  std::string url;
  host::HeaderList headers;  // [name, value] pairs in order; a name may repeat
  std::optional<host::ProxyBody> body;
};

// {method, url, headers?, body?}: unknown or missing members, wrong types and malformed headers or bodies are
// refused with a description of the first problem.
quv::Expected<ProxyRequest, std::string> read_proxy_request(const fw::Json& value);

// The proof in the body of a sign-in verification: an e-mail address with its code, or a link token alone (null
// members count as absent, unknown ones are ignored). None for any other body, or bytes that are not one JSON
// object.
std::optional<host::SignInProof> read_sign_in_proof(std::string_view bytes);

struct ProxyResponse {
  uint16_t status = 0;
  host::HeaderList headers;  // lower-case names
  std::string body;
  bool operator==(const ProxyResponse&) const = default;
};

// {"status", "headers", "body"} as the command's answer.
fw::Json proxy_response_json(const ProxyResponse& response);

}  // namespace quv::app
