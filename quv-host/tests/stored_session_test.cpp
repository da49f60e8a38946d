#include "quv-host/net/auth_tokens.hpp"
#include "quv-host/session/stored_session.hpp"
#include "quv-host/session/vault.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "quv-core/log/log.hpp"

namespace quv::host {
namespace {

const std::string kToken32 = "abcdefghijklmnopqrstuvwxyz-_0123";

std::string record(const std::string& token, const std::string& expires, const std::string& user,
                   const std::string& device) {
  return write_stored_session({1, token, expires, user, device});
}

TEST(StoredSession, WritesCompactlyInFieldOrderAndReadsBack) {
  const StoredSession session{1, kToken32, "2030-01-01T00:00:00Z", "u-1", "d-1"};
  const std::string text = write_stored_session(session);
  EXPECT_EQ(text, R"({"v":1,"refresh_token":")" + kToken32 +
                      R"(","refresh_expires_at":"2030-01-01T00:00:00Z","user_id":"u-1","device_id":"d-1"})");
  EXPECT_EQ(read_stored_session(text), session);
  EXPECT_EQ(read_stored_session(" \t\r\n" + text + "\n "), session);
  EXPECT_EQ(read_stored_session(R"([1,")" + kToken32 + R"(","2030-01-01T00:00:00Z","u-1","d-1"])"), session);
  // Written as it stands even when the next load will refuse it.
  EXPECT_EQ(read_stored_session(record("short", "", "u", "d")), std::nullopt);
}

TEST(StoredSession, RefusesRecordsOutsideItsRules) {
  const std::string good = record(kToken32, "", "u", "d");
  ASSERT_TRUE(read_stored_session(good));
  const std::string cases[] = {
      record(kToken32, "", "", "d"),
      record(kToken32, "", "u", ""),
      record(std::string(31, 'a'), "", "u", "d"),
      record(std::string(129, 'a'), "", "u", "d"),
      record(std::string(31, 'a') + "+", "", "u", "d"),
      record(std::string(31, 'a') + "/", "", "u", "d"),
      record(kToken32, "", "u_1", "d"),
      record(kToken32, "", std::string(65, 'u'), "d"),
      record(kToken32, std::string(65, 'x'), "u", "d"),
      R"({"v":1,"refresh_token":")" + kToken32 + R"(","refresh_expires_at":"","user_id":"u","device_id":"d","x":1})",
      R"({"v":2,"refresh_token":")" + kToken32 + R"(","refresh_expires_at":"","user_id":"u","device_id":"d"})",
      R"({"v":1.0,"refresh_token":")" + kToken32 + R"(","refresh_expires_at":"","user_id":"u","device_id":"d"})",
      R"({"v":"1","refresh_token":")" + kToken32 + R"(","refresh_expires_at":"","user_id":"u","device_id":"d"})",
      R"({"v":1,"refresh_token":")" + kToken32 + R"(","refresh_expires_at":"","user_id":"u"})",
      R"({"v":1,"v":1,"refresh_token":")" + kToken32 + R"(","refresh_expires_at":"","user_id":"u","device_id":"d"})",
      R"({"v":1,"refresh_token":")" + kToken32 + R"(","refresh_expires_at":null,"user_id":"u","device_id":"d"})",
      good + good,
      good + "x",
      R"([1,")" + kToken32 + R"(","","u"])",
      "null",
      "",
  };
  for (const auto& text : cases) EXPECT_EQ(read_stored_session(text), std::nullopt) << text;
  EXPECT_TRUE(read_stored_session(record(std::string(128, 'a'), std::string(64, 'x'), std::string(64, 'u'), "d")));
}

TEST(AuthTokens, ReadsTheSixMembersAndRefusesTheRest) {
  const std::string base =
      R"("access_token":"at","access_expires_at":"a","refresh_token":"rt","refresh_expires_at":"r",)";
  const auto tokens = read_auth_tokens("{" + base + R"("user":{"id":"u-1","name":"N"},"device_id":"d-1","extra":[1]})");
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->access_token, "at");
  EXPECT_EQ(tokens->refresh_token, "rt");
  EXPECT_EQ(tokens->access_expires_at, "a");
  EXPECT_EQ(tokens->refresh_expires_at, "r");
  EXPECT_EQ(tokens->device_id, "d-1");
  EXPECT_EQ(tokens->user_id(), "u-1");
  EXPECT_EQ(json::to_text(tokens->user), R"({"id":"u-1","name":"N"})");
  const std::string unreadable[] = {
      "{" + base + R"("user":{"id":7},"device_id":"d"})",
      "{" + base + R"("user":"u","device_id":"d"})",
      "{" + base + R"("user":{"name":"x"},"device_id":"d"})",
      "{" + base + R"("user":{"id":"u"}})",
      "{" + base + R"("user":{"id":"u"},"device_id":5})",
      "{" + base + R"("user":{"id":"u"},"device_id":"d","device_id":"e"})",
      "{" + base + R"("user":{"id":"u"},"device_id":"d"} x)",
      "",
  };
  for (const auto& text : unreadable) EXPECT_EQ(read_auth_tokens(text), std::nullopt) << text;
}

TEST(MemoryVault, HoldsOneTextUntilRemoved) {
  MemoryVault vault;
  EXPECT_EQ(vault.read().status, VaultReadStatus::Nothing);
  EXPECT_TRUE(vault.remove());
  EXPECT_TRUE(vault.write("one"));
  EXPECT_TRUE(vault.write("two"));
  const VaultRead read = vault.read();
  EXPECT_EQ(read.status, VaultReadStatus::Text);
  EXPECT_EQ(read.text, "two");
  EXPECT_TRUE(vault.remove());
  EXPECT_EQ(vault.read().status, VaultReadStatus::Nothing);
}

TEST(SecretServiceVault, NoSessionBusMeansNoVault) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quv-test-bus", 1);
  EXPECT_EQ(open_secret_service_vault("api.quv.example", 2'000), nullptr);
  EXPECT_NE(dynamic_cast<MemoryVault*>(open_session_vault("api.quv.example").get()), nullptr);
}

// Runs only inside a private session bus that offers no Secret Service, the bus of a run without a display (the test
// registered for that sets the variable). Such a bus says at once that nobody offers one, so nothing waits for the
// opening's long time-out, and the session is kept in memory.
TEST(SecretServiceVault, ABusWithoutASecretServiceMeansNoVaultAtOnce) {
  if (std::getenv("QUV_TEST_NO_SECRET_SERVICE") == nullptr) GTEST_SKIP() << "no bus without a keyring for this run";
  // On a thread of its own, so that an opening that waits out its time-out, or for ever, fails the case instead of
  // holding it.
  auto opened = std::make_shared<std::promise<bool>>();
  std::thread([opened] { opened->set_value(open_secret_service_vault("127.0.0.1", 600'000) == nullptr); }).detach();
  auto outcome = opened->get_future();
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the opening waited for a Secret Service that the bus does not offer";
  EXPECT_TRUE(outcome.get());

  log::Capture capture;
  EXPECT_NE(dynamic_cast<MemoryVault*>(open_session_vault("127.0.0.1").get()), nullptr);
  EXPECT_TRUE(capture.contains(log::Level::Warn, "quv_desktop_lib::commands_ui",
                               "the keychain can't be opened; the session lasts until QUV quits"));
}

// Runs only inside a private session bus with a keyring (the test registered for that sets the variable).
TEST(SecretServiceVault, StoresReadsAndRemovesTheEntry) {
  if (std::getenv("QUV_TEST_SECRET_SERVICE") == nullptr) GTEST_SKIP() << "no private keyring for this run";
  const auto vault = open_secret_service_vault("127.0.0.1", 10'000);
  ASSERT_NE(vault, nullptr);
  EXPECT_TRUE(vault->remove());
  EXPECT_TRUE(vault->remove());  // nothing there: still done
  EXPECT_EQ(vault->read().status, VaultReadStatus::Nothing);
  ASSERT_TRUE(vault->write("first"));
  ASSERT_TRUE(vault->write("second"));
  const VaultRead read = vault->read();
  EXPECT_EQ(read.status, VaultReadStatus::Text);
  EXPECT_EQ(read.text, "second");
  // Another service host has its own entry.
  EXPECT_EQ(open_secret_service_vault("localhost", 10'000)->read().status, VaultReadStatus::Nothing);
  EXPECT_TRUE(vault->remove());
  EXPECT_EQ(vault->read().status, VaultReadStatus::Nothing);
}

}  // namespace
}  // namespace quv::host
