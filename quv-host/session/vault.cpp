#include "quv-host/session/vault.hpp"

#include "quv-core/log/log.hpp"

namespace quv::host {

VaultRead MemoryVault::read() {
  std::lock_guard lock(mutex_);
  if (!text_) return {VaultReadStatus::Nothing, {}};
  return {VaultReadStatus::Text, *text_};
}

bool MemoryVault::write(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  return true;
}

bool MemoryVault::remove() {
  std::lock_guard lock(mutex_);
  text_.reset();
  return true;
}

std::string session_user_name(std::string_view service_host) { return "session@" + std::string(service_host); }

std::shared_ptr<SessionVault> open_session_vault(std::string_view service_host) {
  if (auto vault = open_secret_service_vault(service_host)) return vault;
  log::warn("quv_desktop_lib::commands_ui", "the keychain can't be opened; the session lasts until QUV quits");
  return std::make_shared<MemoryVault>();
}

}  // namespace quv::host
