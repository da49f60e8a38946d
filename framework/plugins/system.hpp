// The small page-facing plugins: operating-system facts, process exit, the autostart entry and the positioner.
#pragma once

#include <memory>
#include <mutex>

#include "framework/plugin.hpp"

namespace quv::fw {

// "os": facts about the running system.
std::unique_ptr<Plugin> os_plugin();

// "process": exit takes the application's orderly exit (the same path as the tray's Quit).
std::unique_ptr<Plugin> process_plugin();

// "autostart": an XDG autostart entry <config dir>/autostart/<identifier>.desktop starting the program with `args`.
class AutostartPlugin : public Plugin {
 public:
  explicit AutostartPlugin(std::vector<std::string> args) : args_(std::move(args)) {}
  std::string name() const override { return "autostart"; }
  Result<> initialize(const AppHandle& app, const Json& config) override;
  bool on_invoke(const std::string& command, Invoke& call) override;

  Result<> enable() const;
  Result<> disable() const;
  Result<bool> is_enabled() const;
  std::filesystem::path entry_path() const;
  std::string entry_text() const;

 private:
  std::optional<AppHandle> app_;
  std::vector<std::string> args_;
};

// Quotes one argument of a desktop entry's Exec line.
std::string desktop_exec_quote(std::string_view argument);

enum class Position {
  TopLeft = 0,
  TopRight,
  BottomLeft,
  BottomRight,
  TopCenter,
  BottomCenter,
  LeftCenter,
  RightCenter,
  Center,
  TrayLeft,
  TrayBottomLeft,
  TrayRight,
  TrayBottomRight,
  TrayCenter,
  TrayBottomCenter,
};

// Where a window of `size` goes: against `area` (a monitor's work area) or, for tray positions, the tray icon's
// rectangle, then moved back inside `area` so that no part is off screen.
PhysicalPosition place_window(Position position, PhysicalSize size, const Rect& area, std::optional<Rect> tray);

// "positioner": moves the calling window to a position; the tray tells it where its icon is.
class PositionerPlugin : public Plugin {
 public:
  std::string name() const override { return "positioner"; }
  bool on_invoke(const std::string& command, Invoke& call) override;
  void set_tray_rect(Rect rect);
  std::optional<Rect> tray_rect() const;
  Result<> move_window(const Window& window, Position position) const;

 private:
  mutable std::mutex mutex_;
  std::optional<Rect> tray_;
};

}  // namespace quv::fw
