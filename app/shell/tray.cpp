#include "app/shell/tray.hpp"

#include <cmath>

#include "app/commands/app_state.hpp"
#include "app/commands/windows.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/quick_log.hpp"
#include "app/commands/tray_popup.hpp"
#include "app/shell/updates.hpp"
#include "app/tracking/emitter.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kTrayLog{kTrayLogTarget};
constexpr int64_t k15Minutes = 900'000;
constexpr int64_t kOneHour = 3'600'000;

}  // namespace

std::vector<fw::MenuItem> tray_menu() {
  using fw::MenuItem;
  return {MenuItem::item("open", "Open QUV"),
          MenuItem::item("quick_log", "Quick log"),
          MenuItem::item("meeting_capture", "Meeting capture"),
          MenuItem::submenu("pause", "Pause tracking",
                            {MenuItem::item("pause_15m", "15 minutes"), MenuItem::item("pause_1h", "1 hour"),
                             MenuItem::item("pause_tomorrow", "Until tomorrow")}),
          MenuItem::item("resume", "Resume tracking", false),
          MenuItem::separator(),
          MenuItem::item("quit", "Quit QUV")};
}

fw::Icon tray_icon_image() {
  // A filled ring in the product's green on a transparent square, its edge softened over one pixel.
  fw::Icon icon{32, 32, std::vector<uint8_t>(32 * 32 * 4, 0)};
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const double distance = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
      const double outer = std::clamp(15.0 - distance, 0.0, 1.0);
      const double inner = std::clamp(distance - 6.0, 0.0, 1.0);
      const double alpha = outer * inner;
      uint8_t* pixel = &icon.rgba[(y * 32 + x) * 4];
      pixel[0] = 0x2f;
      pixel[1] = 0x9e;
      pixel[2] = 0x6b;
      pixel[3] = static_cast<uint8_t>(std::lround(alpha * 255));
    }
  }
  return icon;
}

void handle_tray_icon_event(const fw::AppHandle& app, const fw::TrayIconEvent& event) {
  // The two kinds and buttons list the same values in the same order.
  TrayIconEvent handed{};
  handed.kind = static_cast<TrayIconEvent::Kind>(static_cast<int>(event.kind));
  handed.button = static_cast<TrayIconEvent::Button>(static_cast<int>(event.button));
  handed.state = event.released ? TrayIconEvent::State::Up : TrayIconEvent::State::Down;
  const fw::Rect rect = event.rect.value_or(fw::Rect{event.position, {0, 0}});
  handed.x = rect.position.x;
  handed.y = rect.position.y;
  handed.width = rect.size.width;
  handed.height = rect.size.height;
  handed.physical = true;
  tray_icon_clicked(app, handed);
}

fw::Result<> build_tray(const fw::AppHandle& app) {
  fw::TrayIconSpec spec{std::string(kTrayIconId), {}, std::string(kTrayTooltip), tray_icon_image(), tray_menu()};
  auto icon = fw::create_tray_icon(app, std::move(spec), handle_tray_menu_event, handle_tray_icon_event);
  if (!icon) return quv::unexpected(icon.error());
  app.manage_shared(std::make_shared<TrayMenuState>(*icon));
  listen_tracker_status(app);
  return {};
}

std::optional<int64_t> tray_pause_end_ms(std::string_view item_id, int64_t now_ms,
                                         std::optional<int64_t> utc_offset_ms) {
  if (item_id == "pause_15m") return saturating_add(now_ms, k15Minutes);
  if (item_id == "pause_1h") return saturating_add(now_ms, kOneHour);
  if (item_id == "pause_tomorrow") return next_local_midnight_ms(now_ms, utc_offset_ms);
  return std::nullopt;
}

void handle_tray_menu_event(const fw::AppHandle& app, const std::string& item_id) {
  const int64_t now = now_ms();
  auto state = app.try_state<AppState>();
  if (item_id == "open") {
    show_main_window(app);
  } else if (item_id == "quit") {
    app.exit(0);
  } else if (item_id == "quick_log") {
    open_quick_log_window(app);
  } else if (item_id == "meeting_capture") {
    meeting_settings_open(app);
  } else if (item_id == "update") {
    install_pending_update(app);
  } else if (item_id == "resume") {
    if (state) (void)tracking_resume(state->tracker);
  } else if (auto until = tray_pause_end_ms(item_id, now, local_utc_offset_ms(now)); until && state) {
    auto [reply, answer] = sync::make_reply<TrackerStatus>();
    if (!state->tracker.send(tracker_command::PauseUntil{*until, std::move(reply)})) return;
    // The status change reaches the tray through "tracker://status", whose tray work is queued behind this wait.
    (void)answer.recv_timeout(kTrackerReplyWait);
  }
}

bool status_is_paused(const fw::Json& payload) {
  if (!payload.is_object()) return false;
  auto state = payload.find("state");
  return state != payload.end() && state->is_string() && state->get<std::string>() == "paused";
}

void update_tray_from_status(const fw::AppHandle& app, const fw::Json& payload) {
  const bool paused = status_is_paused(payload);
  auto tray = fw::tray_by_id(app, kTrayIconId);
  if (!tray) return;
  (void)tray->set_item_enabled("pause", !paused);
  (void)tray->set_item_enabled("resume", paused);
  (void)tray->set_tooltip(std::string(paused ? kTrayPausedTooltip : kTrayTooltip));
}

void listen_tracker_status(const fw::AppHandle& app) {
  // The listener holds the application weakly: it lives in the application and must not keep it alive.
  std::weak_ptr<fw::detail::Core> weak = app.core();
  app.listen(std::string(kTrackerStatusEvent), [weak](const fw::Event& event) {
    if (auto core = weak.lock()) update_tray_from_status(fw::AppHandle(std::move(core)), event.payload);
  });
}

void offer_update(const fw::AppHandle& app, const std::string& version) {
  auto state = app.try_state<TrayMenuState>();
  if (!state || state->offered.exchange(true)) return;
  auto inserted = state->tray.insert_item(kUpdateItemPosition, fw::MenuItem::item("update", "Restart to update"));
  if (!inserted) {
    state->offered = false;
    kTrayLog.warn("tray: couldn't offer the update: {}", inserted.error().message);
    return;
  }
  kTrayLog.info("tray offers update {}", version);
}

}  // namespace quv::app
