// The application's own caller of the service's API, for its background work (event upload, meeting upload, nudge
// answers): its own HTTP client and round-trip measure, the token from the TokenProvider, and every status handed
// back with the time the answer arrived and the service's clock from its Date header.
#pragma once

#include "quv-core/expected/expected.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-core/url/url.hpp"
#include "quv-host/net/http_client.hpp"
#include "quv-host/session/session_store.hpp"
#include "quv-host/session/token_provider.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quv::host {

enum class ApiError { SignedOut, Network, TimedOut };

// "signed out", "network error", "timed out": the texts of logs and of the upload status.
std::string_view api_error_text(ApiError error);

struct ApiRequest {
  HttpMethod method = HttpMethod::Get;
  std::string path;                 // with its query, beginning with "/"; joined by join_request_path
  std::optional<std::string> body;  // JSON text
  int64_t timeout_ms = 30'000;      // the whole exchange; at least 1 ms
};

struct ApiAnswer {
  std::optional<int64_t> server_date_ms;  // from the Date header, when it has the preferred form
  // How long the service asked to be left alone (Retry-After, in seconds or as a date), in milliseconds.
  std::optional<int64_t> retry_after_ms;
  std::string body;
  int64_t received_at_ms = 0;  // when the body had been read (0 before 1970)
  uint16_t status = 0;
};

struct ApiCallAnswer {
  ApiAnswer answer;
  AccessToken token;  // the token that was sent: report it to refresh_after_unauthorized after a 401
};

// The preferred HTTP date form ("Sun, 06 Nov 1994 08:49:37 GMT") as Unix ms; nothing for any other form.
std::optional<int64_t> read_http_date(std::string_view value);

// A Retry-After value as milliseconds from the answer: delta seconds, or an HTTP date measured against the
// answer's own Date (else against `received_at_ms`), so that a skewed local clock does not stretch it. Nothing for
// any other text; a date in the past gives 0.
std::optional<int64_t> read_retry_after(std::string_view value, std::optional<int64_t> server_date_ms,
                                        int64_t received_at_ms);

class ApiClient {
 public:
  // `base_url` is the service's base URL text under parse_base_url's rules; `version` the program's version text.
  // Nothing when the base URL breaks the rules or the HTTP client cannot be built.
  static std::shared_ptr<ApiClient> create(std::shared_ptr<TokenProvider> tokens, std::string_view base_url,
                                           std::string_view version, std::shared_ptr<Clock> clock = system_clock());
  // Over a base URL already checked (parse_base_url, built_in_base_url).
  static std::shared_ptr<ApiClient> create(std::shared_ptr<TokenProvider> tokens, url::Url base_url,
                                           std::string_view version, std::shared_ptr<Clock> clock = system_clock());

  // The program's own: the build's service URL and version text, the system clock.
  static std::shared_ptr<ApiClient> create(std::shared_ptr<TokenProvider> tokens);

  const url::Url& base_url() const { return base_url_; }
  std::optional<int64_t> last_round_trip_ms() const {
    std::lock_guard lock(round_trip_mutex_);
    return last_round_trip_ms_;
  }

  ApiClient(url::Url base_url, std::string version, HttpClient http, std::shared_ptr<TokenProvider> tokens,
            std::shared_ptr<Clock> clock)
      : base_url_(std::move(base_url)),
        version_(std::move(version)),
        http_(std::move(http)),
        tokens_(std::move(tokens)),
        clock_(std::move(clock)) {}

 private:
  friend boost::asio::awaitable<Expected<ApiAnswer, ApiError>> api_send(std::shared_ptr<ApiClient> client,
                                                                        ApiRequest request, std::string token);
  friend boost::asio::awaitable<Expected<ApiCallAnswer, ApiError>> api_call(std::shared_ptr<ApiClient> client,
                                                                            ApiRequest request);
  int64_t now_ms() const;

  url::Url base_url_;
  std::string version_;
  HttpClient http_;
  std::shared_ptr<TokenProvider> tokens_;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex round_trip_mutex_;
  std::optional<int64_t> last_round_trip_ms_;
};

// Sends with a token from the TokenProvider; never refreshes by itself.
boost::asio::awaitable<Expected<ApiCallAnswer, ApiError>> api_call(std::shared_ptr<ApiClient> client,
                                                                   ApiRequest request);
// Sends with a token the caller already holds. A token that cannot be a header value is left out.
boost::asio::awaitable<Expected<ApiAnswer, ApiError>> api_send(std::shared_ptr<ApiClient> client, ApiRequest request,
                                                               std::string token);

}  // namespace quv::host
