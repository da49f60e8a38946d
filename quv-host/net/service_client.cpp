#include "quv-host/net/service_client.hpp"

#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quv::host {
namespace {

constexpr std::string_view kKeptAnswerHeaders[] = {"content-type", "content-disposition", "retry-after"};


bool is_visible_ascii_or_tab(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte <= 0x7E) || byte == 0x09;
  });
}

// The first `count` characters (code points) of UTF-8 text.
std::string first_characters(std::string_view text, size_t count) {
  size_t end = 0;
  size_t seen = 0;
  while (end < text.size()) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
    ++end;
  }
  return std::string(text.substr(0, end));
}

std::optional<std::string> app_version_header_for(std::string_view version) {
  if (version.empty() || version.size() > 32) return std::nullopt;
  const bool usable = std::all_of(version.begin(), version.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  });
  if (!usable) return std::nullopt;
  return std::string(version);
}

IpcError answer_too_large() { return ipc_error(IpcErrorKind::TooLarge, "The answer is too large."); }

}  // namespace

void stop_for_build_defect(const char* message) {
  log::error("quv_host::net", "{}", message);
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

void write_device_json(json::Writer& writer, const DeviceInfo& device) {
  writer.begin_object();
  writer.key("app_version").string(device.app_version);
  writer.key("name").string(device.name);
  writer.key("platform").string(device.platform);
  writer.end_object();
}

json::Value device_json_value(const DeviceInfo& device) {
  return json::Value{{"app_version", device.app_version}, {"name", device.name}, {"platform", device.platform}};
}

ServiceRequest& set_json_body(ServiceRequest& request, const json::Value& value) {
  request.body = RequestBody{json::to_text(value), "application/json"};
  return request;
}

IpcError read_error_body(const ServiceAnswer& answer) { return read_error_body(answer.status, answer.body); }

Expected<std::shared_ptr<ServiceCore>, IpcError> ServiceCore::create(std::string_view version,
                                                                     std::string_view base_url,
                                                                     std::shared_ptr<Clock> clock) {
  auto base = parse_base_url(base_url);
  if (!base) stop_for_build_defect("DEFAULT_BASE_URL is a valid base URL");
  return create(version, std::move(*base), std::move(clock));
}

Expected<std::shared_ptr<ServiceCore>, IpcError> ServiceCore::create(std::string_view version, url::Url base_url,
                                                                     std::shared_ptr<Clock> clock) {
  auto http = HttpClient::create({.user_agent = "QUV-desktop/" + std::string(version),
                                  .connect_timeout_ms = 10'000,
                                  .https_only = base_url.scheme() == "https"});
  if (!http) return unexpected(ipc_error(IpcErrorKind::Unavailable, "The HTTP client can't start."));
  DeviceInfo device{"windows", "Windows PC", first_characters(version, 50)};
  return std::make_shared<ServiceCore>(std::move(base_url), std::move(device), app_version_header_for(version),
                                       std::move(*http), std::move(clock));
}

url::Url ServiceCore::join(std::string_view path) const {
  auto joined = join_path(path);
  if (!joined) stop_for_build_defect("a fixed api path joins");
  return std::move(joined).value();
}

boost::asio::awaitable<Expected<ServiceAnswer, IpcError>> send_request(std::shared_ptr<ServiceCore> core,
                                                                       ServiceRequest request) {
  HttpRequest http;
  http.method = request.method;
  http.url = request.url.href();
  http.timeout_ms = request.timeout_ms.value_or(request.body ? kDefaultBodyTimeoutMs : kDefaultTimeoutMs);
  http.headers = std::move(request.headers);
  const int64_t start = core->now_ms();
  http.headers.emplace_back("x-client-time", std::to_string(std::max<int64_t>(start, 0)));
  if (const int64_t round_trip = core->last_round_trip_ms(); round_trip >= 0) {
    http.headers.emplace_back("x-client-rtt-ms", std::to_string(round_trip));
  }
  if (core->app_version_header()) http.headers.emplace_back("x-quv-app-version", *core->app_version_header());
  if (request.bearer_token) {
    std::string authorization = "Bearer " + *request.bearer_token;
    if (!is_header_value_safe(authorization)) {
      co_return unexpected(ipc_error(IpcErrorKind::SignedOut, "The session is unusable."));
    }
    http.headers.emplace_back("authorization", std::move(authorization));
  }
  if (request.body) {
    http.headers.emplace_back("content-type", std::move(request.body->content_type));
    http.body = std::move(request.body->bytes);
  } else {
    // Only bodiless exchanges are measured, up to the arrival of the answer's head.
    http.on_head = [core, start] {
      core->last_round_trip_ms_.store(std::max<int64_t>(core->now_ms() - start, 0));
    };
  }
  http.max_body_bytes = kMaxAnswerBytes;

  HttpResult result = co_await core->http_.async_send(std::move(http), boost::asio::use_awaitable);
  if (auto* failure = std::get_if<HttpFailure>(&result)) {
    if (*failure == HttpFailure::TooLarge) co_return unexpected(answer_too_large());
    co_return unexpected(transport_error(*failure));
  }
  HttpResponse& response = std::get<HttpResponse>(result);
  ServiceAnswer answer;
  answer.status = response.status;
  for (auto& [name, value] : response.headers) {
    std::string lower = ascii_lower(name);
    if (std::find(std::begin(kKeptAnswerHeaders), std::end(kKeptAnswerHeaders), lower) ==
            std::end(kKeptAnswerHeaders) ||
        !is_visible_ascii_or_tab(value)) {
      continue;
    }
    answer.headers.emplace_back(std::move(lower), std::move(value));
  }
  answer.body = std::move(response.body);
  co_return answer;
}

}  // namespace quv::host
