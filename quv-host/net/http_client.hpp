// HTTP exchanges over libcurl's multi interface: one driver thread runs every transfer of the process and hands each
// completion to the executor of the task that awaits it.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quv::host {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class HttpMethod { Get, Post, Put, Patch, Delete };

// The method's token as sent on the request line.
const char* http_method_name(HttpMethod method);

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // Sent after the client's own user agent and accept headers, in this order. An accept header here replaces the
  // default "*/*".
  HeaderList headers;
  std::optional<std::string> body;
  // The whole exchange, from connecting until the body has been read; at least 1 ms.
  int64_t timeout_ms = 30'000;
  // Answers whose body would exceed this many bytes fail with TooLarge, checked against a declared length before
  // the body is read and counted while an undeclared one arrives.
  std::optional<uint64_t> max_body_bytes;
  // Called on the driver thread once the status and headers of the final answer have arrived, before the declared
  // length is checked against the cap.
  std::function<void()> on_head;
};

struct HttpResponse {
  uint16_t status = 0;
  // Every header line of the final answer in the order received: names as sent, values with surrounding blanks
  // removed.
  HeaderList headers;
  std::string body;
};

enum class HttpFailure {
  Timeout,    // the exchange's time-out or the connect time-out fired
  Network,    // any other transport failure: refused, resolution, TLS, broken or malformed answer, unusable URL
  TooLarge,   // the answer's body is over the request's cap
  Cancelled,  // the awaiting task was cancelled
};

using HttpResult = std::variant<HttpResponse, HttpFailure>;

struct HttpClientOptions {
  std::string user_agent;
  int64_t connect_timeout_ms = 10'000;
  // Refuse every URL that is not https (the refusal surfaces as Network).
  bool https_only = true;
};

class HttpEngine;

// A set of client settings over the shared driver. Cheap to copy; any number of exchanges may run at once.
class HttpClient {
 public:
  // Nothing when libcurl cannot be set up.
  static std::optional<HttpClient> create(HttpClientOptions options);

  const HttpClientOptions& options() const { return options_; }

  template <typename CompletionToken = boost::asio::use_awaitable_t<>>
  auto async_send(HttpRequest request, CompletionToken&& token = {}) {
    return boost::asio::async_initiate<CompletionToken, void(HttpResult)>(
        [this](auto handler, HttpRequest request) {
          auto executor = boost::asio::prefer(
              boost::asio::get_associated_executor(handler, boost::asio::system_executor()),
              boost::asio::execution::outstanding_work.tracked);
          auto slot = boost::asio::get_associated_cancellation_slot(handler);
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          auto complete = [shared, executor](HttpResult result) mutable {
            boost::asio::post(executor, [shared, result = std::move(result)]() mutable {
              auto slot = boost::asio::get_associated_cancellation_slot(*shared);
              if (slot.is_connected()) slot.clear();
              std::move (*shared)(std::move(result));
            });
          };
          const uint64_t id = start(std::move(request), std::move(complete));
          if (slot.is_connected()) {
            std::weak_ptr<HttpEngine> engine = engine_;
            slot.assign([engine, id](boost::asio::cancellation_type) {
              if (auto live = engine.lock()) cancel(*live, id);
            });
          }
        },
        token, std::move(request));
  }

 private:
  HttpClient(HttpClientOptions options, std::shared_ptr<HttpEngine> engine)
      : options_(std::move(options)), engine_(std::move(engine)) {}

  uint64_t start(HttpRequest request, std::function<void(HttpResult)> complete);
  static void cancel(HttpEngine& engine, uint64_t id);

  HttpClientOptions options_;
  std::shared_ptr<HttpEngine> engine_;
};

// Whether `value` can go on the wire as a header value: no control byte but TAB, no DEL.
bool is_header_value_safe(std::string_view value);

}  // namespace quv::host
