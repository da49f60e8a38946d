// The session and sign-in commands: the page gets a session status, never a token.
#include <openssl/sha.h>

#include <algorithm>

#include "app/commands/external_links.hpp"
#include "app/commands/host_commands.hpp"
#include "app/commands/sign_in.hpp"
#include "app/commands/ui_host.hpp"
#include "quv-core/encoding/base64.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/text/text.hpp"
#include "quv-host/net/sign_in.hpp"

namespace quv::app {

namespace {

constexpr int64_t kLogoutTimeoutMs = 5'000;

Json status_json(const host::SessionStatus& status) {
  auto value = json::parse(host::write_session_status_json(status));
  return value ? std::move(*value) : Json(nullptr);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

boost::asio::awaitable<Outcome> verify_into_status(std::shared_ptr<host::ServiceClient> client,
                                                  host::SignInProof proof) {
  auto verified = co_await host::verify_with(std::move(client), std::move(proof));
  if (!verified) co_return host_failure(verified.error());
  co_return status_json(*verified);
}

}  // namespace

bool is_sign_in_token(std::string_view text) {
  if (text.size() < 32 || text.size() > 128) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '_' || c == '-';
  });
}

std::string pkce_challenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

PkcePair make_pkce_pair(RandomSource& random) {
  const std::vector<uint8_t> bytes = random.bytes(32);
  std::string verifier = base64url_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string challenge = pkce_challenge(verifier);
  return PkcePair{std::move(verifier), std::move(challenge)};
}

url::Url google_start_url(const url::Url& base_url, std::string_view challenge) {
  auto joined = url::parse("/v1/auth/google/start", &base_url);
  if (!joined) host::stop_for_build_defect("a fixed path joins");
  url::set_search_params(*joined, url::SearchParams(url::FormPairs{{"return", "app"}, {"code_challenge",
                                                                                        std::string(challenge)}}));
  return std::move(*joined);
}

boost::asio::awaitable<Outcome> session_status_command(fw::Invoke call) {
  auto ui = take_state<UiHost>(call, "host");
  if (!ui) co_return ui.error();
  std::shared_ptr<host::ServiceClient> client = (*ui)->client;
  const host::SessionStatus status = co_await client->session().current_session_status();
  co_return status_json(status);
}

boost::asio::awaitable<Outcome> sign_in_code_command(fw::Invoke call) {
  auto ui = take_state<UiHost>(call, "host");
  if (!ui) co_return ui.error();
  auto email = take_arg<std::string>(call, "email");
  if (!email) co_return email.error();
  auto code = take_arg<std::string>(call, "code");
  if (!code) co_return code.error();
  const std::string_view trimmed = trim_white_space(*email);
  if (email->size() > 254 || trimmed.empty() || email->find('@') == std::string::npos) {
    co_return host_failure(host::ipc_error_bad_request("Enter your email address."));
  }
  if (code->size() != 6 || !std::all_of(code->begin(), code->end(), is_ascii_digit)) {
    co_return host_failure(host::ipc_error_bad_request("The code is 6 digits."));
  }
  host::SignInProof proof = host::VerifyCode{std::string(trimmed), *code};
  co_return co_await verify_into_status((*ui)->client, std::move(proof));
}

boost::asio::awaitable<Outcome> sign_in_token_command(fw::Invoke call) {
  auto ui = take_state<UiHost>(call, "host");
  if (!ui) co_return ui.error();
  auto token = take_arg<std::string>(call, "token");
  if (!token) co_return token.error();
  if (!is_sign_in_token(*token)) co_return host_failure(host::ipc_error_bad_request("That sign-in link isn't valid."));
  // A Google sign-in waiting for its link is completed by this token too (run_verify takes its verifier).
  host::SignInProof proof = host::VerifyToken{*token};
  co_return co_await verify_into_status((*ui)->client, std::move(proof));
}

boost::asio::awaitable<Outcome> sign_in_google_command(fw::Invoke call) {
  auto ui = take_state<UiHost>(call, "host");
  if (!ui) co_return ui.error();
  host::ServiceClient& client = *(*ui)->client;
  PkcePair pkce = make_pkce_pair(*(*ui)->random);
  client.set_pending_google(host::PendingGoogleSignIn{std::move(pkce.verifier), client.now_ms()});
  // A failure leaves the pending sign-in in place: a link that still arrives completes it.
  if (!open_in_browser(call.app, google_start_url(client.base_url(), pkce.challenge).href())) {
    co_return host_failure(host::ipc_error(host::IpcErrorKind::Unavailable, "The browser couldn't be opened."));
  }
  co_return Outcome::null();
}

boost::asio::awaitable<Outcome> sign_out_command(fw::Invoke call) {
  auto ui = take_state<UiHost>(call, "host");
  if (!ui) co_return ui.error();
  std::shared_ptr<host::ServiceClient> client = (*ui)->client;
  if (std::optional<std::string> token = client->session().unexpired_token_now()) {
    host::ServiceRequest logout;
    logout.timeout_ms = kLogoutTimeoutMs;
    logout.method = host::HttpMethod::Post;
    logout.url = client->core()->join("/v1/auth/logout");
    logout.bearer_token = std::move(*token);
    // Whatever the service says, the session ends here.
    (void)co_await host::send_request(*client, std::move(logout));
  }
  co_await client->session().sign_out_session(host::SignOutReason::SignedOut);
  const host::SessionStatus status = co_await client->session().current_session_status();
  co_return status_json(status);
}

}  // namespace quv::app
