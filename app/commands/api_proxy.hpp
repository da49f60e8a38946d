// The page's only road to the service: `api_fetch` decides whether a request may leave the desktop at all, keeps a
// few request headers, sends it with the session's bearer token (refreshing once after a 401), and never lets an
// answer that carries a session token reach the page. A sign-in verification is carried out here instead of being
// forwarded.
#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/commands/proxy_records.hpp"
#include "quv-core/expected/expected.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-host/net/ipc_error.hpp"
#include "quv-host/session/client.hpp"

namespace quv::app {

enum class ProxyRoute { Account, MagicLink, SignInVerification };

// A request that passed the checks: where it goes, what it carries.
struct CheckedRequest {
  host::HttpMethod method = host::HttpMethod::Get;
  url::Url url;  // the page's path and query on the service's base URL
  ProxyRoute route = ProxyRoute::Account;
  host::HeaderList headers;  // the kept ones, lower-case names
};

// The checks before anything is built or sent, in their order; the first that fails is the page's error.
quv::Expected<CheckedRequest, host::IpcError> check_proxy_request(const ProxyRequest& request,
                                                                 const url::Url& base_url);

// Which request headers are passed on: accept, x-nudge-token and x-quv-op-id as given; the interface's log flags
// x-quv-log-capture (a time-ordered id, or two joined by "/"), x-quv-log-shared and x-quv-notify-outcome ("1")
// only in those forms.
bool is_forwarded_header(std::string_view lower_name, std::string_view value);

// Runs one request of the page to its end.
boost::asio::awaitable<quv::Expected<ProxyResponse, host::IpcError>> api_fetch(
    std::shared_ptr<host::ServiceClient> client, ProxyRequest request, std::shared_ptr<RandomSource> random);

}  // namespace quv::app
