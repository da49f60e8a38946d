#include "quv-host/net/api_client.hpp"

#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"
#include "quv-core/time/time.hpp"
#include "quv-core/url/url.hpp"
#include "quv-core/version.hpp"
#include "quv-host/net/service_client.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <vector>

namespace quv::host {
namespace {

constexpr log::Logger kApiClientLog{"quv_desktop_lib::api"};

// Decimal text below 10^15; nothing from there up (and for negative values).
std::optional<std::string> header_number(int64_t value) {
  if (value < 0) return std::nullopt;
  return u64_decimal_text(static_cast<uint64_t>(value));
}

}  // namespace

std::string_view api_error_text(ApiError error) {
  switch (error) {
    case ApiError::SignedOut: return "signed out";
    case ApiError::Network: return "network error";
    case ApiError::TimedOut: return "timed out";
  }
  return "network error";
}

std::optional<int64_t> read_http_date(std::string_view value) {
  const bool visible = std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte <= 0x7E) || byte == 0x09;
  });
  if (!visible) return std::nullopt;
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t blank = value.find(' ', start);
    pieces.push_back(value.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  if (pieces.size() != 6) return std::nullopt;
  const auto weekday = pieces[0];
  if (weekday.size() != 4 || weekday[3] != ',' || pieces[5] != "GMT") return std::nullopt;
  // The day reads as an unsigned number, so a leading "+" is one of its two characters.
  auto day_text = pieces[1];
  if (day_text.size() != 2) return std::nullopt;
  if (day_text.front() == '+') day_text.remove_prefix(1);
  unsigned day = 0;
  const auto [day_end, day_error] = std::from_chars(day_text.data(), day_text.data() + day_text.size(), day);
  if (day_error != std::errc() || day_end != day_text.data() + day_text.size()) return std::nullopt;
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto month = month_index(kMonths, pieces[2]);
  if (!month) return std::nullopt;
  if (pieces[3].size() != 4 || pieces[4].size() != 8) return std::nullopt;
  char date[16];
  std::snprintf(date, sizeof date, "-%02zu-%02u", *month + 1, day);
  return parse_rfc3339_ms(std::string(pieces[3]) + date + "T" + std::string(pieces[4]) + "Z");
}

std::optional<int64_t> read_retry_after(std::string_view value, std::optional<int64_t> server_date_ms,
                                        int64_t received_at_ms) {
  if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    uint64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || seconds > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 1'000)) {
      return std::numeric_limits<int64_t>::max();
    }
    return static_cast<int64_t>(seconds) * 1'000;
  }
  const auto date = read_http_date(value);
  if (!date) return std::nullopt;
  return std::max<int64_t>(*date - server_date_ms.value_or(received_at_ms), 0);
}

std::shared_ptr<ApiClient> ApiClient::create(std::shared_ptr<TokenProvider> tokens, std::string_view base_url,
                                             std::string_view version, std::shared_ptr<Clock> clock) {
  auto base = parse_base_url(base_url);
  if (!base) return nullptr;
  return create(std::move(tokens), std::move(*base), version, std::move(clock));
}

std::shared_ptr<ApiClient> ApiClient::create(std::shared_ptr<TokenProvider> tokens, url::Url base_url,
                                             std::string_view version, std::shared_ptr<Clock> clock) {
  auto http = HttpClient::create({.user_agent = "QUV-desktop/" + std::string(version),
                                  .connect_timeout_ms = 15'000,
                                  .https_only = base_url.scheme() == "https"});
  if (!http) return nullptr;
  return std::make_shared<ApiClient>(std::move(base_url), std::string(version), std::move(*http), std::move(tokens),
                                     std::move(clock));
}

std::shared_ptr<ApiClient> ApiClient::create(std::shared_ptr<TokenProvider> tokens) {
  return create(std::move(tokens), built_in_base_url(), kVersion);
}

int64_t ApiClient::now_ms() const { return std::max<int64_t>(clock_->now_ms(), 0); }

boost::asio::awaitable<Expected<ApiCallAnswer, ApiError>> api_call(std::shared_ptr<ApiClient> client,
                                                                   ApiRequest request) {
  auto token = co_await client->tokens_->access_token();
  if (!token) co_return unexpected(ApiError::SignedOut);
  std::string text = token->token;
  auto answer = co_await api_send(client, std::move(request), std::move(text));
  if (!answer) co_return unexpected(answer.error());
  co_return ApiCallAnswer{std::move(*answer), std::move(*token)};
}

boost::asio::awaitable<Expected<ApiAnswer, ApiError>> api_send(std::shared_ptr<ApiClient> client, ApiRequest request,
                                                               std::string token) {
  const int64_t start = client->now_ms();
  const bool measured = !request.body.has_value();
  const auto url = join_request_path(client->base_url_, request.path);
  if (!url) {
    kApiClientLog.warn("request refused: its path does not stay on the service");
    co_return unexpected(ApiError::Network);
  }

  HttpRequest http;
  http.method = request.method;
  http.url = url->href();
  http.timeout_ms = std::max<int64_t>(request.timeout_ms, 1);
  http.max_body_bytes = kMaxAnswerBytes;
  if (std::string authorization = "Bearer " + token; is_header_value_safe(authorization)) {
    http.headers.emplace_back("authorization", std::move(authorization));
  }
  if (auto time = header_number(start)) http.headers.emplace_back("x-client-time", std::move(*time));
  if (const auto round_trip = client->last_round_trip_ms()) {
    if (auto text = header_number(*round_trip)) http.headers.emplace_back("x-client-rtt-ms", std::move(*text));
  }
  http.headers.emplace_back("x-quv-app-version", client->version_);
  if (request.body) {
    http.headers.emplace_back("content-type", "application/json");
    http.body = std::move(request.body);
  }

  HttpResult result = co_await client->http_.async_send(std::move(http), boost::asio::use_awaitable);
  if (auto* failure = std::get_if<HttpFailure>(&result)) {
    co_return unexpected(*failure == HttpFailure::Timeout ? ApiError::TimedOut : ApiError::Network);
  }
  HttpResponse& response = std::get<HttpResponse>(result);
  ApiAnswer answer;
  answer.status = response.status;
  answer.received_at_ms = client->now_ms();
  std::optional<std::string_view> retry_after;
  for (const auto& [name, value] : response.headers) {
    if (ascii_iequals(name, "date") && !answer.server_date_ms) answer.server_date_ms = read_http_date(value);
    if (ascii_iequals(name, "retry-after") && !retry_after) retry_after = value;
  }
  if (retry_after) answer.retry_after_ms = read_retry_after(*retry_after, answer.server_date_ms, answer.received_at_ms);
  answer.body = std::move(response.body);
  if (measured) {
    std::lock_guard lock(client->round_trip_mutex_);
    client->last_round_trip_ms_ = std::max<int64_t>(answer.received_at_ms - start, 0);
  }
  co_return answer;
}

}  // namespace quv::host
