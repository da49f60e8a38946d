#include "app/shell/main_window.hpp"

#include <algorithm>

#include "app/commands/app_state.hpp"
#include "app/commands/windows.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kMainWindowLog{kShellLogTarget};

}  // namespace

void handle_window_event(const fw::Window& window, fw::WindowEvent& event) {
  if (event.kind != fw::WindowEventKind::CloseRequested || window.label() != kMainWindowLabel) return;
  event.prevent_close();
  if (auto hidden = window.hide(); !hidden) kMainWindowLog.warn("hiding the main window failed: {}", hidden.error().message);
}

void show_main_window(const fw::AppHandle& app) {
  auto window = main_window(app);
  if (!window) {
    kMainWindowLog.warn("the main window is missing: {}", window.error().message);
    return;
  }
  const fw::Result<> outcomes[] = {window->unminimize(), window->show(), window->set_focus()};
  for (const fw::Result<>& outcome : outcomes) {
    if (!outcome) kMainWindowLog.warn("showing the main window failed: {}", outcome.error().message);
  }
}

bool launched_quietly(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& arg) { return arg == "--autostart" || arg == "-ToastActivated"; });
}

void create_main_window_hidden_when_quiet(fw::Context& context, const std::vector<std::string>& args) {
  if (!launched_quietly(args)) return;
  for (fw::WindowConfig& window : context.config.windows) {
    if (window.label == kMainWindowLabel) window.visible = false;
  }
}

fw::Result<> hide_main_window_when_quiet(const fw::AppHandle& app, const std::vector<std::string>& args) {
  if (!launched_quietly(args)) return {};
  auto window = app.get_window(kMainWindowLabel);
  if (!window) return {};
  return window->hide();
}

void shutdown_tracker(const TrackerSender& tracker, std::chrono::milliseconds wait) {
  auto [reply, answer] = sync::make_reply<TrackerDone>();
  if (!tracker.send(tracker_command::Shutdown{std::move(reply)})) return;
  // The outcome does not matter: an answer, a tracker that ended without one, or the time running out.
  (void)answer.recv_timeout(wait);
}

void exit_hook(const fw::AppHandle& app, const fw::RunEvent& event) {
  if (event.kind != fw::RunEventKind::Exit) return;
  if (auto state = app.try_state<AppState>()) shutdown_tracker(state->tracker);
}

}  // namespace quv::app
