// The service's base URL, checked once for both of the program's callers of the service (the interface host's
// ServiceClient and the application's ApiClient), and the one way a request path is joined to it.
#pragma once

#include <optional>
#include <string_view>

#include "quv-core/url/url.hpp"

namespace quv::host {

// Whether plain http is allowed for the URL's host: localhost, 127.0.0.1 or [::1].
bool is_loopback_host(const url::Url& url);

// The base URL if `text` may be one: https (or http for a loopback host only), a host, no credentials, the path "/"
// and no query or fragment.
std::optional<url::Url> parse_base_url(std::string_view text);

// The build's own base URL (QUV_SERVICE_URL), checked on first use; one that breaks the rules stops the program.
const url::Url& built_in_base_url();

// `path` (with its query) joined to `base` through the URL parser. The path must begin with a single "/" and hold
// no "\", no "." or ".." segment and no fragment, and the result must keep the base's origin: nothing otherwise, so
// no path can carry a request, and the token it holds, to another host.
std::optional<url::Url> join_request_path(const url::Url& base, std::string_view path);

}  // namespace quv::host
