#include "app/notifications/desktop_actions.hpp"

#include "app/commands/app_state.hpp"
#include "app/commands/windows.hpp"
#include "app/tracking/status.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

namespace {
constexpr log::Logger kShellLog{"quv_desktop_lib::shell"};
}  // namespace

DesktopActions framework_desktop_actions(const fw::AppHandle& app) {
  std::weak_ptr<fw::detail::Core> core = app.core();
  auto with_app = [core](auto body) {
    return [core, body] {
      if (auto alive = core.lock()) body(fw::AppHandle(std::move(alive)));
    };
  };
  DesktopActions actions;
  actions.show_main_window = with_app([](const fw::AppHandle& handle) {
    if (auto shown = show_main_window_at(handle, std::nullopt); !shown) {
      kShellLog.warn("showing the main window failed: {}", shown.error().message);
    }
  });
  actions.open_quick_log_window = with_app([](const fw::AppHandle& handle) {
    (void)show_small_window(handle, WindowKind::QuickLog);  // the opener logs its own failures
  });
  actions.emit = [core](std::optional<std::string_view> label, std::string_view event, const json::Value& payload) {
    auto alive = core.lock();
    if (!alive) return;
    fw::AppHandle handle(std::move(alive));
    if (label) {
      // The main window's page may be loading (the window made again after a click): it hears it once it listens.
      handle.emit_to_when_heard(*label, event, payload);
    } else {
      handle.emit(event, payload);
    }
  };
  actions.tracker_state = [core]() -> std::optional<std::string> {
    auto alive = core.lock();
    if (!alive) return std::nullopt;
    auto state = fw::AppHandle(std::move(alive)).try_state<AppState>();
    if (!state || !state->tracker_status) return std::nullopt;
    return std::string(tracking_state_name(tracker_status_snapshot(*state->tracker_status).state));
  };
  return actions;
}

}  // namespace quv::app
