// Where the stored session lives between runs: the desktop's credential store, or memory when none answers. Every
// operation blocks; the session store runs them on the blocking pool.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quv::host {

enum class VaultReadStatus { Text, Nothing, Failure };

struct VaultRead {
  VaultReadStatus status = VaultReadStatus::Nothing;
  std::string text;  // only with Text
};

class SessionVault {
 public:
  virtual ~SessionVault() = default;
  // The stored text; Nothing when no entry exists; Failure for any other problem of the store.
  virtual VaultRead read() = 0;
  // Creates or replaces the entry; false on any failure of the store.
  virtual bool write(const std::string& text) = 0;
  // Removes the entry; a missing entry counts as done.
  virtual bool remove() = 0;
};

// The fallback for a run without a credential store: starts empty at every start of the program.
class MemoryVault final : public SessionVault {
 public:
  VaultRead read() override;
  bool write(const std::string& text) override;
  bool remove() override;

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
};

// "session@" + the service's host name.
std::string session_user_name(std::string_view service_host);

// The Secret Service entry of the session for this service host, or nothing, without waiting, when the bus offers
// no Secret Service, and nothing when the one it offers does not answer within `timeout_ms`. Each later operation is
// bounded by the same time-out, so a locked or hung keyring cannot hold the session store for longer; a time-out
// counts as a failure of that operation.
std::shared_ptr<SessionVault> open_secret_service_vault(std::string_view service_host, int timeout_ms = 10'000);

// The Secret Service entry, or, when that cannot be opened, a MemoryVault after the warning "the keychain can't be
// opened; the session lasts until QUV quits".
std::shared_ptr<SessionVault> open_session_vault(std::string_view service_host);

}  // namespace quv::host
