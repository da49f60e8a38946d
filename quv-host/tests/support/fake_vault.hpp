// A session vault for tests: holds one text, counts its calls, and fails any operation on demand.
#pragma once

#include "quv-host/session/vault.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace quv::test {

class FakeVault final : public host::SessionVault {
 public:
  explicit FakeVault(std::optional<std::string> text = std::nullopt) : text_(std::move(text)) {}

  host::VaultRead read() override {
    ++reads;
    std::lock_guard lock(mutex_);
    if (fail_read) return {host::VaultReadStatus::Failure, {}};
    if (!text_) return {host::VaultReadStatus::Nothing, {}};
    return {host::VaultReadStatus::Text, *text_};
  }
  bool write(const std::string& text) override {
    ++writes;
    std::lock_guard lock(mutex_);
    if (fail_write) return false;
    text_ = text;
    return true;
  }
  bool remove() override {
    ++removes;
    std::lock_guard lock(mutex_);
    if (fail_remove) return false;
    text_.reset();
    return true;
  }

  std::optional<std::string> text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

  std::atomic<bool> fail_read{false};
  std::atomic<bool> fail_write{false};
  std::atomic<bool> fail_remove{false};
  std::atomic<int> reads{0};
  std::atomic<int> writes{0};
  std::atomic<int> removes{0};

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
};

}  // namespace quv::test
