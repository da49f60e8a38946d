// A fresh outbox in its own temporary directory, with a clock the test moves and reproducible random bits.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "quv-core/outbox/operations.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/time/clock.hpp"

namespace quv::testing {

inline std::filesystem::path fresh_directory(std::string_view name) {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("quv-outbox-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                     (info ? info->name() : "x")) /
                    std::string(name);
  std::filesystem::remove_all(path);
  return path;
}

inline constexpr int64_t kStartMs = 1'714'550'400'000;  // 2024-05-01T08:00:00.000Z

class OutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = fresh_directory("data");
    auto opened = open_outbox(directory, clock, std::make_shared<SeededRandom>(42));
    ASSERT_TRUE(opened) << opened.error().text();
    outbox.emplace(std::move(*opened));
  }

  OutboxDb& db() { return *guard(); }
  sync::Mutex<OutboxDb>::Guard& guard() {
    if (!held) held.emplace(outbox->lock());
    return *held;
  }
  void release() { held.reset(); }
  void TearDown() override { release(); }

  void claim(std::string_view user) { ASSERT_TRUE(outbox_claim(db(), user)); }

  std::vector<std::string> insert(std::string_view user, std::vector<NewEvent> events) {
    auto ids = outbox_insert(db(), user, events);
    EXPECT_TRUE(ids) << (ids ? "" : outbox_error_text(ids.error()));
    return ids ? *ids : std::vector<std::string>{};
  }

  int64_t count(std::string_view where = "1") {
    auto statement = db().connection.prepare("SELECT COUNT(*) FROM outbox_events WHERE " + std::string(where));
    EXPECT_TRUE(statement);
    EXPECT_TRUE(*statement->step());
    return *statement->column_int64(0);
  }

  std::filesystem::path directory;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStartMs);
  std::optional<Outbox> outbox;
  std::optional<sync::Mutex<OutboxDb>::Guard> held;
};

inline NewEvent afk(int64_t started_at_ms, AfkStatus status = AfkStatus::Afk) {
  return NewEvent{started_at_ms, 1'000, DesktopAfkData{status}};
}

inline NewEvent window(std::string app, int64_t started_at_ms = kStartMs) {
  return NewEvent{started_at_ms, 60'000, DesktopWindowData{std::move(app), {}, std::nullopt, 1}};
}

}  // namespace quv::testing
