#include "quv-host/net/refresh.hpp"

namespace quv::host {

RefreshRequest refresh_body(std::string refresh_token, std::shared_ptr<ServiceCore> core) {
  json::Value body = json::Value::object();
  body["refresh_token"] = std::move(refresh_token);
  return RefreshRequest{std::move(body), std::move(core)};
}

boost::asio::awaitable<RefreshAnswer> post_refresh(RefreshRequest request) {
  ServiceRequest http;
  http.method = HttpMethod::Post;
  http.url = request.core->join("/v1/auth/refresh");
  set_json_body(http, request.body);
  const auto answer = co_await send_request(request.core, std::move(http));
  if (!answer) co_return RefreshAnswer{RefreshAnswer::Kind::Transient, std::nullopt};
  switch (answer->status) {
    case 200:
      if (auto tokens = read_auth_tokens(answer->body)) {
        co_return RefreshAnswer{RefreshAnswer::Kind::Refreshed, std::move(tokens)};
      }
      co_return RefreshAnswer{RefreshAnswer::Kind::Transient, std::nullopt};
    case 401: co_return RefreshAnswer{RefreshAnswer::Kind::Rejected, std::nullopt};
    case 409: co_return RefreshAnswer{RefreshAnswer::Kind::Lost, std::nullopt};
    default: co_return RefreshAnswer{RefreshAnswer::Kind::Transient, std::nullopt};
  }
}

}  // namespace quv::host
