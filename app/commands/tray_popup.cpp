#include "app/commands/tray_popup.hpp"

#include <cmath>
#include <limits>

#include "app/commands/ui_host.hpp"
#include "app/commands/windows.hpp"
#include "framework/plugins/system.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kTrayPopupLog{kCommandsUiLogTarget};

int32_t whole_pixels(double value) {
  if (std::isnan(value)) return 0;
  const double limit = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::trunc(value), -limit - 1, limit));
}

void record_tray_rect(const fw::AppHandle& app, const TrayIconEvent& event) {
  auto* positioner = app.plugin<fw::PositionerPlugin>("positioner");
  if (positioner == nullptr) return;
  // The positioner keeps whole physical pixels: the fractions go, as the placement drops them anyway.
  positioner->set_tray_rect(fw::Rect{{whole_pixels(event.x), whole_pixels(event.y)},
                                     {whole_pixels(event.width), whole_pixels(event.height)}});
}

}  // namespace

void record_small_window_hidden(UiHost& host) {
  const int64_t now = host.now_ms();
  std::lock_guard lock(host.tray_hidden_mutex);
  host.tray_hidden_at_ms = now;
}

void tray_icon_clicked(const fw::AppHandle& app, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::DoubleClick) return;
  record_tray_rect(app, event);
  if (event.kind != TrayIconEvent::Kind::Click || event.button != TrayIconEvent::Button::Left ||
      event.state != TrayIconEvent::State::Up) {
    return;
  }
  auto host = app.try_state<UiHost>();
  if (!host) return;
  if (!host->signed_in.load()) {
    (void)show_main_window_at(app, std::nullopt);
    return;
  }

  auto popup = app.get_window("tray");
  bool visible = false;
  if (popup) {
    auto asked = popup->is_visible();
    visible = asked && *asked;
  }
  bool show = false;
  {
    const int64_t now = std::max<int64_t>(host->now_ms(), 0);
    std::lock_guard lock(host->tray_hidden_mutex);
    if (!visible) {
      std::optional<int64_t> hidden = std::exchange(host->tray_hidden_at_ms, std::nullopt);
      // Unsigned: a hide time after now (the clock was set back) counts as long past.
      show = !hidden || static_cast<uint64_t>(now) - static_cast<uint64_t>(*hidden) >=
                            static_cast<uint64_t>(kTrayReopenGuardMs);
    }
  }
  if (show) {
    if (!show_small_window(app, WindowKind::Tray)) kTrayPopupLog.warn("a small window couldn't be shown");
  } else if (popup && visible) {
    (void)popup->hide();
  }
}

}  // namespace quv::app
