#include "quv-host/net/sign_in.hpp"

namespace quv::host {

json::Value verify_request_body(const VerifyRequest& request, const DeviceInfo& device) {
  json::Value body = json::Value::object();  // objects keep their members in ascending order of their names
  body["device"] = device_json_value(device);
  if (const auto* code = std::get_if<VerifyCode>(&request)) {
    body["email"] = code->email;
    body["code"] = code->code;
  } else if (const auto* token = std::get_if<VerifyToken>(&request)) {
    body["token"] = token->token;
  } else {
    const auto& google = std::get<VerifyGoogle>(request);
    body["token"] = google.token;
    body["code_verifier"] = google.code_verifier;
  }
  return body;
}

json::Value sign_in_page_copy(const AuthTokens& tokens) {
  json::Value copy = json::Value::object();
  copy["access_expires_at"] = tokens.access_expires_at;
  copy["access_token"] = std::string(kHeldByDesktop);
  copy["device_id"] = tokens.device_id;
  copy["refresh_expires_at"] = tokens.refresh_expires_at;
  copy["refresh_token"] = std::string(kHeldByDesktop);
  copy["user"] = tokens.user;
  return copy;
}

boost::asio::awaitable<VerifyOutcome> verify_sign_in(std::shared_ptr<ServiceClient> client, VerifyRequest request) {
  const json::Value body = verify_request_body(request, client->device());
  const int64_t issued_at = client->now_ms();
  ServiceRequest http;
  http.method = HttpMethod::Post;
  http.url = client->core()->join("/v1/auth/verify");
  set_json_body(http, body);
  auto answer = co_await send_request(client->core(), std::move(http));
  VerifyOutcome outcome;
  if (!answer) {
    outcome.kind = VerifyOutcome::Kind::Failed;
    outcome.error = std::move(answer).error();
    co_return outcome;
  }
  if (answer->status != 200) {
    outcome.kind = VerifyOutcome::Kind::Refused;
    outcome.answer = std::move(*answer);
    co_return outcome;
  }
  auto tokens = read_auth_tokens(answer->body);
  if (!tokens) {
    outcome.kind = VerifyOutcome::Kind::Failed;
    outcome.error = ipc_error(IpcErrorKind::Network, "The sign-in answer was unreadable.");
    co_return outcome;
  }
  outcome.page_copy = sign_in_page_copy(*tokens);
  SessionStore& session = client->session();
  co_await session.load_session();
  (void)co_await session.save_session(std::move(*tokens), issued_at, std::nullopt);
  outcome.kind = VerifyOutcome::Kind::Verified;
  outcome.status = session.status_now();
  co_return outcome;
}

boost::asio::awaitable<VerifyOutcome> run_verify(std::shared_ptr<ServiceClient> client, SignInProof proof) {
  VerifyRequest request;
  if (auto* code = std::get_if<VerifyCode>(&proof)) {
    request = std::move(*code);
  } else {
    auto& token = std::get<VerifyToken>(proof);
    auto pending = client->take_pending_google();
    if (pending && is_pending_google_fresh(pending->started_ms, client->now_ms())) {
      request = VerifyGoogle{std::move(token.token), std::move(pending->verifier)};
    } else {
      request = std::move(token);
    }
  }
  co_return co_await verify_sign_in(std::move(client), std::move(request));
}

boost::asio::awaitable<Expected<SessionStatus, IpcError>> verify_with(std::shared_ptr<ServiceClient> client,
                                                                      SignInProof proof) {
  VerifyOutcome outcome = co_await run_verify(std::move(client), std::move(proof));
  switch (outcome.kind) {
    case VerifyOutcome::Kind::Verified: co_return std::move(outcome.status);
    case VerifyOutcome::Kind::Refused: co_return unexpected(read_error_body(outcome.answer));
    case VerifyOutcome::Kind::Failed: co_return unexpected(std::move(outcome.error));
  }
  co_return unexpected(std::move(outcome.error));
}

}  // namespace quv::host
