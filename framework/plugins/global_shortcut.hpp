// "global-shortcut": system-wide shortcuts by accelerator text, each with its own handler.
#pragma once

#include <map>
#include <mutex>

#include "framework/hotkey.hpp"
#include "framework/plugin.hpp"

namespace quv::fw {

enum class ShortcutState { Pressed, Released };

class GlobalShortcutPlugin : public Plugin {
 public:
  using Handler = std::function<void(const AppHandle& app, ShortcutState state)>;

  std::string name() const override { return "global-shortcut"; }
  Result<> initialize(const AppHandle& app, const Json& config) override;

  // Parses the text and registers it with the system on the main thread; the handler runs there for each press.
  // Any thread; from another thread it waits for the main thread.
  Result<> register_shortcut(std::string_view accelerator, Handler handler);
  Result<> unregister(std::string_view accelerator);
  bool is_registered(std::string_view accelerator) const;

 private:
  std::optional<AppHandle> app_;
  mutable std::mutex mutex_;
  std::map<std::string, Hotkey> registered_;  // by X accelerator
};

}  // namespace quv::fw
