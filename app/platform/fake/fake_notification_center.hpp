// A notification centre that records what the program shows and removes, can be told to fail, and plays the user:
// a click on a body or a button, or closing a notification, reported as the desktop would report it.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/activator_registry.hpp"
#include "app/platform/notification_center.hpp"

namespace quv::app::fake {

class FakeNotificationCenter : public NotificationCenter {
 public:
  PlatformResult<void> show(const ToastSpec& spec) override {
    std::lock_guard lock(mutex_);
    if (show_error) return unexpected(*show_error);
    shows_.push_back(spec);
    on_screen_[spec.id] = spec;
    return {};
  }
  PlatformResult<void> remove(std::string_view id) override {
    std::lock_guard lock(mutex_);
    removals_.emplace_back(id);
    if (remove_error) return unexpected(*remove_error);
    on_screen_.erase(std::string(id));
    return {};
  }
  PlatformResult<void> listen(NotificationListener listener) override {
    std::lock_guard lock(mutex_);
    if (listen_error) return unexpected(*listen_error);
    listener_ = std::move(listener);
    return {};
  }

  ClickRoute click_route() override {
    std::lock_guard lock(mutex_);
    return route;
  }

  // The user's side.
  void click(std::string_view arguments) {
    NotificationListener listener = current();
    if (listener.activated) listener.activated(arguments);
  }
  void close(std::string_view id) {
    NotificationListener listener = current();
    if (listener.dismissed) listener.dismissed(id);
  }

  std::vector<ToastSpec> shows() {
    std::lock_guard lock(mutex_);
    return shows_;
  }
  std::vector<std::string> removals() {
    std::lock_guard lock(mutex_);
    return removals_;
  }
  std::optional<ToastSpec> on_screen(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = on_screen_.find(id);
    if (found == on_screen_.end()) return std::nullopt;
    return found->second;
  }
  bool listening() {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(listener_.activated);
  }

  // Set before the call that should fail.
  std::optional<PlatformError> show_error;
  std::optional<PlatformError> remove_error;
  std::optional<PlatformError> listen_error;
  ClickRoute route{false, "a fake notification centre"};

 private:
  NotificationListener current() {
    std::lock_guard lock(mutex_);
    return listener_;
  }
  std::mutex mutex_;
  std::vector<ToastSpec> shows_;
  std::vector<std::string> removals_;
  std::map<std::string, ToastSpec> on_screen_;
  NotificationListener listener_;
};

// A registry that keeps what is written, or fails from the `fail_at`-th write on.
class FakeActivatorRegistry : public ActivatorRegistry {
 public:
  struct Write {
    std::string key, name, value;
    bool operator==(const Write&) const = default;
  };
  PlatformResult<std::string> program_path() override {
    if (!path) return unexpected(PlatformError::unavailable("the program's path"));
    return *path;
  }
  PlatformResult<void> set_string(std::string_view key, std::string_view name, std::string_view value) override {
    if (fail_at && writes.size() + 1 >= *fail_at) return unexpected(PlatformError::unavailable("RegSetValueExW"));
    writes.push_back(Write{std::string(key), std::string(name), std::string(value)});
    return {};
  }
  std::optional<std::string> path = "/opt/QUV/quv-desktop";
  std::optional<size_t> fail_at;
  std::vector<Write> writes;
};

}  // namespace quv::app::fake
