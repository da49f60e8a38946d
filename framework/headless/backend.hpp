// The headless backend: no display. Windows, monitors and the cursor are models that tests inspect and drive;
// a window's page is a scriptable stand-in that sends bridge messages and records what the native side sent it.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "framework/backend.hpp"
#include "framework/headless/tray.hpp"
#include "framework/headless/window.hpp"

namespace quv::fw::headless {

class HeadlessBackend : public Backend, public std::enable_shared_from_this<HeadlessBackend> {
 public:
  HeadlessBackend();

  void prepare(const WebEnvironment& environment) override;
  void set_default_icon(const Icon& icon) override;
  void run(std::function<void()> ready) override;
  void post(std::function<void()> task) override;
  void quit() override;
  Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config, WindowHost& host) override;
  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  Result<PhysicalPosition> cursor_position() override;
  Result<> register_hotkey(const Hotkey& hotkey, std::function<void()> pressed) override;
  Result<> unregister_hotkey(const Hotkey& hotkey) override;
  Result<std::unique_ptr<NativeTray>> create_tray(const TrayIconSpec& spec, TrayHost& host) override;

  // Driving the model (any thread).
  // Presses a registered shortcut (false when none is registered for it); another program holds `taken` ones.
  bool press_hotkey(std::string_view accelerator);
  void take_hotkey(std::string_view accelerator);
  std::vector<std::string> registered_hotkeys() const;
  void set_monitors(std::vector<Monitor> monitors);
  void set_cursor(std::optional<PhysicalPosition> position);
  // The window with this label, while it exists. The pointer stays valid until the window is destroyed.
  std::shared_ptr<HeadlessWindow> window(std::string_view label);
  // The tray icon with this id, while it exists.
  std::shared_ptr<HeadlessTray> tray(std::string_view id);
  // Runs `work` on the main thread and waits for it.
  void sync(std::function<void()> work);
  template <class T>
  T sync_value(std::function<T()> work) {
    std::optional<T> value;
    sync([&] { value.emplace(work()); });
    return std::move(*value);
  }
  bool running() const;
  std::optional<WebEnvironment> environment() const;
  std::optional<Icon> default_icon() const;

  // Used by the windows.
  void focus(HeadlessWindow* window);
  void unfocus(HeadlessWindow* window);
  void forget(HeadlessWindow* window);
  Monitor monitor_at(PhysicalPosition point);

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  bool running_ = false;
  std::vector<Monitor> monitors_;
  std::optional<PhysicalPosition> cursor_;
  std::map<std::string, std::weak_ptr<HeadlessWindow>, std::less<>> windows_;
  HeadlessWindow* focused_ = nullptr;
  std::map<std::string, std::function<void()>> hotkeys_;  // by X accelerator
  std::map<std::string, std::weak_ptr<HeadlessTray>, std::less<>> trays_;
  std::vector<std::string> taken_;
  std::optional<WebEnvironment> environment_;
  std::optional<Icon> default_icon_;
};

}  // namespace quv::fw::headless
