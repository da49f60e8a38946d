// A service client over a test server, with a session in a fake vault, a manual clock and a recorded wait between
// the two attempts of a lost refresh; and the service's token answer as JSON.
#pragma once

#include "quv-core/sync/runtime.hpp"
#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/session/client.hpp"
#include "quv-host/tests/support/block_on.hpp"
#include "quv-host/tests/support/fake_vault.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quv::test {

inline const std::string kTestRefreshToken = "r-dddddddddddddddddddddddddddddddddddddddddddd";

inline std::string tokens_json(const std::string& access, const std::string& user = "u-1",
                               const std::string& device = "d-1") {
  return R"({"access_token":")" + access + R"(","access_expires_at":"later","refresh_token":")" + kTestRefreshToken +
         R"(","refresh_expires_at":"2031-01-01T00:00:00Z","user":{"id":")" + user + R"("},"device_id":")" + device +
         R"("})";
}

struct ServiceSession {
  static constexpr int64_t kStart = 1'700'000'000'000;

  sync::Runtime& runtime;
  std::shared_ptr<quv::ManualClock> clock = std::make_shared<quv::ManualClock>(kStart);
  std::shared_ptr<FakeVault> vault = std::make_shared<FakeVault>();
  std::shared_ptr<host::ServiceClient> service;
  std::mutex sleeps_mutex;
  std::vector<int64_t> sleeps;

  // `base_url` like "http://127.0.0.1:1234/".
  ServiceSession(sync::Runtime& on, const std::string& base_url) : runtime(on) {
    auto core = *host::ServiceCore::create("1.1.1", base_url, clock);
    auto store = std::make_shared<host::SessionStore>(vault, core, runtime,
                                                      [this](int64_t ms) -> boost::asio::awaitable<void> {
                                                        std::lock_guard lock(sleeps_mutex);
                                                        sleeps.push_back(ms);
                                                        co_return;
                                                      });
    service = std::make_shared<host::ServiceClient>(std::move(core), std::move(store));
  }

  host::SessionStore& session() { return service->session(); }

  // Signs in with a fresh access token issued now (valid for 15 minutes on the manual clock).
  void sign_in(const std::string& access, const std::string& user = "u-1") {
    block_on(runtime, session().load_session());
    auto tokens = *host::read_auth_tokens(tokens_json(access, user));
    (void)block_on(runtime, session().save_session(std::move(tokens), clock->now_ms(), std::nullopt));
  }
  host::SessionStatus status() { return block_on(runtime, session().current_session_status()); }
};

}  // namespace quv::test
