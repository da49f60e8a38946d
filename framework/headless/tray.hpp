// A headless tray icon: the menu and tooltip as a model that tests read and click, recording every change made off
// the thread that created it (the main thread), so that a change handed over from another thread shows up.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/backend.hpp"

namespace quv::fw::headless {

class HeadlessBackend;

class HeadlessTray : public NativeTray {
 public:
  HeadlessTray(std::weak_ptr<HeadlessBackend> backend, TrayIconSpec spec, TrayHost& host);
  ~HeadlessTray() override;

  Result<> set_tooltip(const std::string& tooltip) override;
  Result<> set_item_enabled(const std::string& item_id, bool enabled) override;
  Result<> insert_item(size_t position, const MenuItem& item) override;

  // ---- the model, for tests (any thread) ----
  const std::string& id() const { return id_; }
  std::string tooltip() const;
  std::vector<MenuItem> menu() const;
  // An item or submenu at any depth.
  std::optional<MenuItem> item(const std::string& item_id) const;
  const Icon& icon() const { return icon_; }
  // The changes made by a thread other than the main thread, by operation name ("set_tooltip", ...).
  std::vector<std::string> changes_off_main_thread() const;
  int change_count() const;
  bool alive() const;
  // Make the next operation of this name fail with `error` (once).
  void fail_next(std::string operation, std::string error);

  // ---- the user's actions (any thread; delivered on the main thread, not awaited) ----
  // Chooses a menu item as a click would; false (and nothing happens) when it is absent, disabled or inside a
  // disabled submenu.
  bool choose(const std::string& item_id);
  void icon_event(TrayIconEvent event);

 private:
  Result<> record(const std::string& operation);

  std::weak_ptr<HeadlessBackend> backend_;
  std::string id_;
  Icon icon_;
  TrayHost& host_;
  std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::string tooltip_;
  std::vector<MenuItem> menu_;
  std::vector<std::string> off_main_;
  int changes_ = 0;
  bool alive_ = true;
  std::map<std::string, std::string> failures_;
};

}  // namespace quv::fw::headless
