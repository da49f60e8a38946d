// The GTK 3 + WebKitGTK 4.1 backend: real windows, one webview each, the asset scheme and the bridge.
#pragma once

#include <memory>

#include "framework/backend.hpp"

namespace quv::fw::gtk {

class GtkBackend : public Backend, public std::enable_shared_from_this<GtkBackend> {
 public:
  // Initialises GTK on the calling thread, which becomes the main thread; fails without a display.
  static Result<std::shared_ptr<GtkBackend>> create();
  ~GtkBackend() override;

  // The web context is made here, once: later calls (another application on the same backend) keep it.
  void prepare(const WebEnvironment& environment) override;
  void set_default_icon(const Icon& icon) override;
  void run(std::function<void()> ready) override;
  void post(std::function<void()> task) override;
  void quit() override;
  // SIGTERM, SIGINT and SIGHUP, heard on the main loop while it runs.
  void on_end_requested(std::function<void(std::string_view request)> end) override;
  // Heard through Xlib's handler for a broken connection, in place of the toolkit's, which ends the process at once.
  void on_display_lost(std::function<void(std::string_view reason)> lost) override;
  Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config, WindowHost& host) override;
  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  Result<PhysicalPosition> cursor_position() override;
  Result<> register_hotkey(const Hotkey& hotkey, std::function<void()> pressed) override;
  Result<> unregister_hotkey(const Hotkey& hotkey) override;
  Result<std::unique_ptr<NativeTray>> create_tray(const TrayIconSpec& spec, TrayHost& host) override;

  struct State;

 private:
  GtkBackend();
  std::unique_ptr<State> state_;
};

}  // namespace quv::fw::gtk
