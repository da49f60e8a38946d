// The interface host's handle on the service's HTTP API: base URL, one HTTP client, the device description sent at
// sign-in, the version header, a clock and the last measured round trip. Every request goes out through
// `send_request`, which adds the client headers, enforces the answer size cap and turns failures into IpcError.
#pragma once

#include "quv-core/expected/expected.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/time/clock.hpp"
#include "quv-core/url/url.hpp"
#include "quv-host/net/http_client.hpp"
#include "quv-host/net/ipc_error.hpp"
#include "quv-host/net/service_url.hpp"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quv::host {

inline constexpr uint64_t kMaxAnswerBytes = 33'554'432;
inline constexpr int64_t kDefaultTimeoutMs = 30'000;
inline constexpr int64_t kDefaultBodyTimeoutMs = 120'000;

struct DeviceInfo {
  std::string platform;
  std::string name;
  std::string app_version;  // the version text cut to its first 50 characters
};

// {"app_version","name","platform"} in that order.
void write_device_json(json::Writer& writer, const DeviceInfo& device);
json::Value device_json_value(const DeviceInfo& device);

struct RequestBody {
  std::string bytes;
  std::string content_type;
  bool operator==(const RequestBody&) const = default;
};

struct ServiceRequest {
  std::optional<int64_t> timeout_ms;  // none: 30,000 ms without a body, 120,000 ms with one
  HttpMethod method = HttpMethod::Get;
  url::Url url;
  HeaderList headers;  // the caller's, sent first and in this order
  std::optional<RequestBody> body;
  std::optional<std::string> bearer_token;
};

// Replaces the body with the value's compact JSON text as "application/json".
ServiceRequest& set_json_body(ServiceRequest& request, const json::Value& value);

struct ServiceAnswer {
  uint16_t status = 0;
  // Only content-type, content-disposition and retry-after, lower-cased names, in the order of the answer.
  HeaderList headers;
  std::string body;
};

IpcError read_error_body(const ServiceAnswer& answer);

// The six fields that the session store shares for its refresh request.
class ServiceCore {
 public:
  // `version` is the program's version text. A base URL that breaks the rules stops the program ("DEFAULT_BASE_URL
  // is a valid base URL"); an HTTP client that cannot be built is `unavailable` "The HTTP client can't start.".
  static Expected<std::shared_ptr<ServiceCore>, IpcError> create(std::string_view version, std::string_view base_url,
                                                                 std::shared_ptr<Clock> clock = system_clock());
  // Over a base URL already checked (parse_base_url, built_in_base_url).
  static Expected<std::shared_ptr<ServiceCore>, IpcError> create(std::string_view version, url::Url base_url,
                                                                 std::shared_ptr<Clock> clock = system_clock());

  const url::Url& base_url() const { return base_url_; }
  const DeviceInfo& device() const { return device_; }
  const std::optional<std::string>& app_version_header() const { return app_version_header_; }
  const std::shared_ptr<Clock>& clock() const { return clock_; }
  int64_t now_ms() const { return clock_->now_ms(); }
  // -1 until the first bodiless exchange has measured one.
  int64_t last_round_trip_ms() const { return last_round_trip_ms_.load(); }

  // The base URL joined with a fixed absolute path; a path that does not join stops the program ("a fixed api path
  // joins").
  url::Url join(std::string_view path) const;
  // The base URL joined with a path from outside (join_request_path's rules); nothing when it may not be joined.
  std::optional<url::Url> join_path(std::string_view path) const { return join_request_path(base_url_, path); }

  ServiceCore(url::Url base_url, DeviceInfo device, std::optional<std::string> app_version_header, HttpClient http,
              std::shared_ptr<Clock> clock)
      : base_url_(std::move(base_url)),
        device_(std::move(device)),
        app_version_header_(std::move(app_version_header)),
        http_(std::move(http)),
        clock_(std::move(clock)) {}

 private:
  friend boost::asio::awaitable<Expected<ServiceAnswer, IpcError>> send_request(std::shared_ptr<ServiceCore> core,
                                                                                ServiceRequest request);
  url::Url base_url_;
  DeviceInfo device_;
  std::optional<std::string> app_version_header_;
  HttpClient http_;
  std::shared_ptr<Clock> clock_;
  std::atomic<int64_t> last_round_trip_ms_{-1};
};

// Sends one request with the client headers (x-client-time, x-client-rtt-ms, x-quv-app-version, authorization,
// content-type after the caller's own). Every status is an answer; only transport failures, an unusable token and
// answers over 33,554,432 bytes are errors.
boost::asio::awaitable<Expected<ServiceAnswer, IpcError>> send_request(std::shared_ptr<ServiceCore> core,
                                                                       ServiceRequest request);

// Stops the program for a defect of the build itself (a bad built-in constant), after logging the message.
[[noreturn]] void stop_for_build_defect(const char* message);

}  // namespace quv::host
