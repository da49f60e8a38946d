#include "app/shell/quick_log.hpp"

#include "app/shell/placement.hpp"
#include "app/commands/ui_host.hpp"
#include "app/commands/windows.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kQuickLogWindowLog{kShortcutLogTarget};

}  // namespace

bool signed_in(const fw::AppHandle& app) {
  auto host = app.try_state<UiHost>();
  return host && host->signed_in.load();
}

fw::WindowConfig quick_log_window_config() {
  return small_window_config(kQuickLogLabel, kQuickLogWidth, kQuickLogHeight);
}

void open_quick_log_window(const fw::AppHandle& app) {
  if (!signed_in(app)) {
    if (!show_main_window_at(app, std::nullopt)) kQuickLogWindowLog.warn("showing the main window failed");
    return;
  }
  auto window = app.get_window(kQuickLogLabel);
  if (!window) {
    auto built = app.create_window(quick_log_window_config());
    if (!built) {
      kQuickLogWindowLog.warn("quick-log window failed: {}", built.error().message);
      return;
    }
    window = *built;
  }
  if (auto monitor = monitor_under_cursor(app)) {
    (void)window->set_position(quick_log_position(monitor->work_area, monitor->scale_factor));
  }
  const fw::Result<> outcomes[] = {window->show(), window->set_focus()};
  for (const fw::Result<>& outcome : outcomes) {
    if (!outcome) kQuickLogWindowLog.warn("showing the quick-log window failed: {}", outcome.error().message);
  }
  window->emit(kQuickLogOpenEvent, nullptr);
}

}  // namespace quv::app
