// A headless window with its page model.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/backend.hpp"

namespace quv::fw::headless {

class HeadlessBackend;

class HeadlessWindow : public NativeWindow, public std::enable_shared_from_this<HeadlessWindow> {
 public:
  HeadlessWindow(std::weak_ptr<HeadlessBackend> backend, WindowConfig config, WindowHost& host, PhysicalPosition position,
                 double scale);
  ~HeadlessWindow() override;

  Result<> show() override;
  Result<> hide() override;
  Result<> unminimize() override;
  Result<> set_focus() override;
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<bool> is_minimized() override;
  Result<> set_size(LogicalSize size) override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalSize> outer_size() override;
  Result<> set_position(PhysicalPosition position) override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;
  Result<> set_theme(std::optional<Theme> theme) override;
  Result<Theme> theme() override;
  Result<std::string> title() override;
  Result<> print() override;
  Result<> navigate(std::string_view url) override;
  void deliver(const Json& message) override;

  // ---- the model, for tests (any thread) ----
  const WindowConfig& config() const { return config_; }
  std::string label() const { return config_.label; }
  bool visible() const;
  bool minimized() const;
  bool focused() const;
  std::optional<Theme> theme_override() const;
  int print_count() const;
  std::string url() const;
  void set_minimized(bool minimized);
  // Make the next operation of this name fail with `error` (once).
  void fail_next(std::string operation, std::string error);

  // ---- the page stand-in (any thread; work is carried to the main thread) ----
  // Sends a bridge message as the page would, from a frame and origin of the test's choosing.
  void page_post(Json message, MessageSource source = {true, std::string(kAssetOrigin)});
  // Invokes a command as the page's bridge would and waits for its answer message ({"t":"ok"|"err"|"bin", ...}).
  // Nothing within the timeout: none.
  std::optional<Json> call(std::string command, Json args = Json::object(), std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Sends a call without waiting; answers its id. `args` may be Json::binary for a raw-bytes payload.
  uint64_t invoke_async(std::string command, Json args = Json::object(),
                        MessageSource source = {true, std::string(kAssetOrigin)});
  // Everything the native side sent to the page so far, and a wait for a message matching `match`.
  std::vector<Json> inbox() const;
  std::optional<Json> wait_for(std::function<bool(const Json&)> match, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The user's actions.
  void user_close();
  // Another program destroys the window on the display: it is gone without the core asking.
  void destroy_from_outside();
  void user_focus(bool focused);
  void reload();
  std::optional<AssetResponse> fetch(std::string path);
  // The page saves `body` from `url` (an object URL, a data URL or a `download` link) under the suggested name, as
  // the web engine would; "download" in fail_next makes the writing fail. Answers the file it went to.
  Result<std::filesystem::path> download(std::string url, std::string suggested_name, std::string body);
  // The invoke key the bridge of this window's page holds.
  std::string invoke_key() const { return invoke_key_; }

  // Used by the backend.
  void set_focused_flag(bool focused);
  void destroyed();
  bool alive() const;
  WindowHost& host() { return host_; }

 private:
  Result<> take_failure(const std::string& operation);

  std::weak_ptr<HeadlessBackend> backend_;
  WindowConfig config_;
  WindowHost& host_;
  mutable std::mutex mutex_;
  std::condition_variable delivered_;
  bool alive_ = true;
  bool visible_ = false;
  bool minimized_ = false;
  bool focused_ = false;
  PhysicalSize size_;
  PhysicalPosition position_;
  double scale_ = 1.0;
  std::optional<Theme> theme_;
  int prints_ = 0;
  std::string url_;
  std::vector<Json> inbox_;
  std::map<std::string, std::string> failures_;
  uint64_t next_call_ = 1;
  std::string invoke_key_;
};

}  // namespace quv::fw::headless
