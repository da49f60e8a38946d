#include "app/commands/api_proxy.hpp"

#include <algorithm>
#include <array>

#include "app/commands/host_commands.hpp"
#include "app/commands/ui_host.hpp"
#include "quv-core/events/event.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/text/text.hpp"
#include "quv-host/net/proxy_body.hpp"
#include "quv-host/net/service_url.hpp"

namespace quv::app {

namespace {

using host::IpcError;
using host::IpcErrorKind;

constexpr size_t kLongestUrl = 2'048;
constexpr int64_t kFirstSendValidityMs = 60'000;

constexpr std::array<std::pair<std::string_view, host::HttpMethod>, 5> kMethods = {{{"GET", host::HttpMethod::Get},
                                                                                   {"POST", host::HttpMethod::Post},
                                                                                   {"PUT", host::HttpMethod::Put},
                                                                                   {"PATCH", host::HttpMethod::Patch},
                                                                                   {"DELETE", host::HttpMethod::Delete}}};

IpcError refused(const char* message) { return host::ipc_error_refused(message); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool has_control_byte(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

bool is_under(std::string_view path, std::string_view prefix) {
  return path == prefix || (path.starts_with(prefix) && path.size() > prefix.size() && path[prefix.size()] == '/');
}

// The path as a service may read it: ASCII letters in lower case and percent-escapes of unreserved characters
// decoded, so that /v1/Live or /v1/%6Cive cannot pass for something other than the live socket.
std::string canonical_path(std::string_view path) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(path.size());
  for (size_t at = 0; at < path.size(); ++at) {
    char c = path[at];
    if (c == '%' && at + 2 < path.size() && hex(path[at + 1]) >= 0 && hex(path[at + 2]) >= 0) {
      const char decoded = static_cast<char>(hex(path[at + 1]) * 16 + hex(path[at + 2]));
      const bool unreserved = (decoded >= '0' && decoded <= '9') || (decoded >= 'a' && decoded <= 'z') ||
                              (decoded >= 'A' && decoded <= 'Z') || decoded == '-' || decoded == '.' ||
                              decoded == '_' || decoded == '~';
      if (unreserved) {
        c = decoded;
        at += 2;
      }
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// The URL as the page wrote it, up to its query or fragment: the URL parser turns a backslash into a slash, so a
// backslash is looked for here, before it does.
bool raw_path_has_backslash(std::string_view url) {
  return url.substr(0, url.find_first_of("?#")).find('\\') != std::string_view::npos;
}

// A lower-case version-7 UUID, the form of the interface's own new ids.
bool is_time_ordered_id(std::string_view text) {
  if (!is_uuid_text(text) || text[14] != '7') return false;
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The answer withheld in place of one that carries a session token.
ProxyResponse withheld_answer() {
  std::string body;
  json::Writer(body)
      .begin_object()
      .key("error").string("desktop_blocked")
      .key("message").string("This answer carries a session token, which the desktop app keeps to itself.")
      .end_object();
  return ProxyResponse{502, {{"content-type", "application/json"}}, std::move(body)};
}

// Whether the page could find a session token in the body: an "access_token" or "refresh_token" member anywhere in
// it, in nested objects and arrays as much as at the top. The strict reader is not the test: readers take bodies it
// refuses (a byte-order mark before the text, which the page's and the fetch standard's decoders drop, a repeated
// key, a byte that is not UTF-8 elsewhere, deep nesting, a lone surrogate, a body that breaks off after the
// member), so every member name in the text counts, whatever surrounds it.
bool carries_session_token(std::string_view body) {
  bool found = false;
  json::visit_member_names(body, [&found](std::string_view name) {
    found = name == "access_token" || name == "refresh_token";
    return !found;
  });
  return found;
}

// Text the page can be given: text/*, JSON, XML, JavaScript and form answers, or an answer that names no type.
bool is_textual(const host::HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    if (name != "content-type") continue;
    std::string type = ascii_lower(value.substr(0, value.find(';')));
    type = std::string(trim_white_space(type));
    if (type.starts_with("text/") || type.ends_with("+json") || type.ends_with("+xml")) return true;
    return type == "application/json" || type == "application/xml" || type == "application/javascript" ||
           type == "application/x-www-form-urlencoded" || type == "application/x-ndjson" || type.empty();
  }
  return true;
}

ProxyResponse as_page_answer(const host::ServiceAnswer& answer) {
  ProxyResponse response{answer.status, {}, to_valid_utf8(answer.body)};
  for (const auto& [name, value] : answer.headers) response.headers.emplace_back(name, to_valid_utf8(value));
  return response;
}

// What the page receives for an answer of the service: tokens never, binary bodies refused, the rest as text. Every
// answer of every route goes through here, whatever its status: a token in an error answer is a token all the same.
quv::Expected<ProxyResponse, IpcError> to_page(const host::ServiceAnswer& answer) {
  if (carries_session_token(answer.body)) return withheld_answer();
  // The contract carries text only; bytes decoded as text would reach the page corrupted.
  if (!answer.body.empty() && !is_textual(answer.headers)) {
    return quv::unexpected(host::ipc_error(IpcErrorKind::Network,
                                           "The api answered with a file, which the desktop app can't pass on."));
  }
  return as_page_answer(answer);
}

host::ServiceRequest service_request(const CheckedRequest& checked, const std::optional<host::RequestBody>& body,
                                     std::optional<std::string> token) {
  host::ServiceRequest request;
  request.method = checked.method;
  request.url = checked.url;
  request.headers = checked.headers;
  request.body = body;
  request.bearer_token = std::move(token);
  return request;
}

using Result = quv::Expected<ProxyResponse, IpcError>;

boost::asio::awaitable<Result> send_once(std::shared_ptr<host::ServiceClient> client, host::ServiceRequest request) {
  auto answer = co_await host::send_request(*client, std::move(request));
  if (!answer) co_return quv::unexpected(std::move(answer.error()));
  co_return to_page(*answer);
}

boost::asio::awaitable<Result> verify_through_proxy(std::shared_ptr<host::ServiceClient> client,
                                                    std::optional<host::RequestBody> body) {
  std::optional<host::SignInProof> proof;
  if (body) proof = read_sign_in_proof(body->bytes);
  if (!proof) co_return quv::unexpected(host::ipc_error_bad_request("Sign in with an email and code, or a link."));
  host::VerifyOutcome outcome = co_await host::run_verify(std::move(client), std::move(*proof));
  switch (outcome.kind) {
    case host::VerifyOutcome::Kind::Failed: co_return quv::unexpected(std::move(outcome.error));
    case host::VerifyOutcome::Kind::Refused: co_return to_page(outcome.answer);
    case host::VerifyOutcome::Kind::Verified: break;
  }
  co_return ProxyResponse{200, {{"content-type", "application/json"}}, json::to_text(outcome.page_copy)};
}

boost::asio::awaitable<Result> send_for_account(std::shared_ptr<host::ServiceClient> client, CheckedRequest checked,
                                                std::optional<host::RequestBody> body) {
  host::SessionStore& session = client->session();
  auto token = co_await session.access_token(kFirstSendValidityMs);
  if (!token && token.error() == host::TokenError::Unavailable) {
    co_return quv::unexpected(host::ipc_error(IpcErrorKind::Network, "The api can't be reached."));
  }
  // Signed out is no error: the service answers such a request itself.
  std::optional<std::string> bearer;
  if (token) bearer = token->token;
  // Requests are named before they are awaited (GCC 12 destroys aggregate temporaries of a co_await twice).
  host::ServiceRequest first_request = service_request(checked, body, bearer);
  auto first = co_await host::send_request(*client, std::move(first_request));
  if (!first) co_return quv::unexpected(std::move(first.error()));
  if (!token || first->status != 401) co_return to_page(*first);

  const host::RefreshOutcome refreshed = co_await session.refresh_session(token->generation);
  if (refreshed == host::RefreshOutcome::TryLater) {
    co_return quv::unexpected(host::ipc_error(IpcErrorKind::Network, "The api can't be reached."));
  }
  if (refreshed == host::RefreshOutcome::SignedOut) co_return to_page(*first);
  auto renewed = co_await session.access_token(0);
  if (!renewed) co_return to_page(*first);
  host::ServiceRequest second_request = service_request(checked, body, renewed->token);
  co_return co_await send_once(std::move(client), std::move(second_request));
}

}  // namespace

bool is_forwarded_header(std::string_view name, std::string_view value) {
  if (name == "accept" || name == "x-nudge-token" || name == "x-quv-op-id") return true;
  if (name == "x-quv-log-shared" || name == "x-quv-notify-outcome") return value == "1";
  if (name == "x-quv-log-capture") {
    const size_t slash = value.find('/');
    if (slash == std::string_view::npos) return is_time_ordered_id(value);
    return is_time_ordered_id(value.substr(0, slash)) && is_time_ordered_id(value.substr(slash + 1));
  }
  return false;
}

quv::Expected<CheckedRequest, IpcError> check_proxy_request(const ProxyRequest& request, const url::Url& base_url) {
  CheckedRequest checked;
  auto method = std::find_if(kMethods.begin(), kMethods.end(), [&](const auto& known) {
    return known.first == request.method;
  });
  if (method == kMethods.end()) return quv::unexpected(refused("This method isn't forwarded."));
  checked.method = method->second;
  if (request.url.size() > kLongestUrl) return quv::unexpected(refused("The URL is too long."));
  auto parsed = url::parse(request.url);
  if (!parsed) return quv::unexpected(refused("Not a URL."));
  if (!parsed->same_origin(base_url)) return quv::unexpected(refused("Only the QUV api is reachable."));
  if (parsed->has_credentials() || parsed->fragment()) {
    return quv::unexpected(refused("The URL has parts the api never uses."));
  }
  const std::string path = parsed->pathname();
  const std::string lower = ascii_lower(path);
  if (path.size() < 4 || !path.starts_with("/v1/") || path.find("//") != std::string::npos ||
      path.find('\\') != std::string::npos || raw_path_has_backslash(request.url) ||
      path.find(';') != std::string::npos || lower.find("%2f") != std::string::npos ||
      lower.find("%5c") != std::string::npos || lower.find("%2e") != std::string::npos) {
    return quv::unexpected(refused("Only /v1/ paths are reachable."));
  }
  const std::string canonical = canonical_path(path);
  if (is_under(canonical, "/v1/live")) return quv::unexpected(refused("The live socket belongs to the desktop app."));
  if (is_under(canonical, "/v1/auth")) {
    if (request.method == "POST" && path == "/v1/auth/verify") {
      checked.route = ProxyRoute::SignInVerification;
    } else if (request.method == "POST" && path == "/v1/auth/magic-link") {
      checked.route = ProxyRoute::MagicLink;
    } else {
      return quv::unexpected(refused("Sign-in calls go through the desktop app."));
    }
  }
  for (const auto& [name, value] : request.headers) {
    if (name.empty()) continue;
    std::string lower_name = ascii_lower(name);
    if (!is_forwarded_header(lower_name, value)) continue;
    if (has_control_byte(value)) return quv::unexpected(host::ipc_error_bad_request("A header value is invalid."));
    checked.headers.emplace_back(std::move(lower_name), value);
  }
  // Only the page's path and query travel, joined to the service's own base URL: no text can move the request
  // elsewhere.
  std::string path_and_query = path;
  if (parsed->query()) path_and_query += "?" + *parsed->query();
  auto joined = host::join_request_path(base_url, path_and_query);
  if (!joined) return quv::unexpected(refused("Only /v1/ paths are reachable."));
  checked.url = std::move(*joined);
  return checked;
}

boost::asio::awaitable<Result> api_fetch(std::shared_ptr<host::ServiceClient> client, ProxyRequest request,
                                         std::shared_ptr<RandomSource> random) {
  auto checked = check_proxy_request(request, client->base_url());
  if (!checked) co_return quv::unexpected(std::move(checked.error()));
  std::optional<host::RequestBody> body;
  if (request.body) {
    auto built = host::build_request_body(*request.body, host::multipart_boundary(*random));
    if (!built) co_return quv::unexpected(std::move(built.error()));
    body = std::move(*built);
  }
  if (checked->route == ProxyRoute::SignInVerification) {
    co_return co_await verify_through_proxy(std::move(client), std::move(body));
  }
  // The sign-in mail request has no account yet; a nudge answer proves itself with its own token, never with the
  // account's. Both go once, without a bearer token.
  const bool nudge = std::any_of(checked->headers.begin(), checked->headers.end(),
                                 [](const auto& header) { return header.first == "x-nudge-token"; });
  if (checked->route == ProxyRoute::MagicLink || nudge) {
    host::ServiceRequest unauthenticated = service_request(*checked, body, std::nullopt);
    co_return co_await send_once(std::move(client), std::move(unauthenticated));
  }
  co_return co_await send_for_account(std::move(client), std::move(*checked), std::move(body));
}

boost::asio::awaitable<Outcome> api_fetch_command(fw::Invoke call) {
  auto ui = take_state<UiHost>(call, "host");
  if (!ui) co_return ui.error();
  auto request = take_arg_with<ProxyRequest>(call, "request", read_proxy_request);
  if (!request) co_return request.error();
  auto answer = co_await api_fetch((*ui)->client, std::move(*request), (*ui)->random);
  if (!answer) co_return host_failure(answer.error());
  co_return proxy_response_json(*answer);
}

}  // namespace quv::app
