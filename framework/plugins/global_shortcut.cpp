#include "framework/plugins/global_shortcut.hpp"

#include "framework/core.hpp"

namespace quv::fw {

Result<> GlobalShortcutPlugin::initialize(const AppHandle& app, const Json&) {
  app_ = app;
  return {};
}

Result<> GlobalShortcutPlugin::register_shortcut(std::string_view accelerator, Handler handler) {
  if (!app_) return fail("the global-shortcut plugin is not initialised");
  auto hotkey = parse_hotkey(accelerator);
  if (!hotkey) return quv::unexpected(hotkey.error());
  auto core = app_->core();
  // The backend keeps the callback for the application's life; a strong handle in it would keep the application
  // alive through its own backend.
  std::weak_ptr<detail::Core> weak_core = core;
  auto done = core->on_main<Result<>>([&] {
    return core->backend_->register_hotkey(*hotkey, [weak_core, handler] {
      auto alive = weak_core.lock();
      if (alive && handler) handler(AppHandle(std::move(alive)), ShortcutState::Pressed);
    });
  });
  if (!done) return done;
  std::lock_guard lock(mutex_);
  registered_[hotkey->x_accelerator()] = *hotkey;
  return {};
}

Result<> GlobalShortcutPlugin::unregister(std::string_view accelerator) {
  if (!app_) return fail("the global-shortcut plugin is not initialised");
  auto hotkey = parse_hotkey(accelerator);
  if (!hotkey) return quv::unexpected(hotkey.error());
  auto core = app_->core();
  auto done = core->on_main<Result<>>([&] { return core->backend_->unregister_hotkey(*hotkey); });
  std::lock_guard lock(mutex_);
  registered_.erase(hotkey->x_accelerator());
  return done;
}

bool GlobalShortcutPlugin::is_registered(std::string_view accelerator) const {
  auto hotkey = parse_hotkey(accelerator);
  if (!hotkey) return false;
  std::lock_guard lock(mutex_);
  return registered_.count(hotkey->x_accelerator()) > 0;
}

}  // namespace quv::fw
