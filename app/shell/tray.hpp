// The tray icon and its menu: open the main window or the quick log, meeting capture settings, pause and resume
// tracking, quit; later "Restart to update". It follows the tracker's pause state in its tooltip and its items.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/tracking/tracker.hpp"
#include "app/tracking/interface_commands.hpp"
#include "framework/tray.hpp"

namespace quv::app {

inline constexpr std::string_view kTrayLogTarget = "quv_desktop_lib::tray";
inline constexpr std::string_view kTrayIconId = "main";
inline constexpr std::string_view kTrayTooltip = "QUV";
inline constexpr std::string_view kTrayPausedTooltip = "QUV (paused)";
// Where the update item goes: after "Resume tracking", before the separator.
inline constexpr size_t kUpdateItemPosition = 5;

// Managed with the menu: the icon (its menu's items are reached by id) and whether "Restart to update" is offered.
struct TrayMenuState {
  explicit TrayMenuState(fw::TrayIcon icon) : tray(std::move(icon)) {}
  fw::TrayIcon tray;
  std::atomic<bool> offered{false};
};

// The menu as built: ids, texts and the enabled state of each item.
std::vector<fw::MenuItem> tray_menu();
// The icon's 32 × 32 image.
fw::Icon tray_icon_image();

// Builds the menu and the icon, manages `TrayMenuState` and listens to "tracker://status".
fw::Result<> build_tray(const fw::AppHandle& app);

// The pause end for a pause item, none for any other id. `utc_offset_ms` is the local zone's offset at `now_ms`.
std::optional<int64_t> tray_pause_end_ms(std::string_view item_id, int64_t now_ms,
                                         std::optional<int64_t> utc_offset_ms);

// Every event of the icon goes on to the interface host's tray click handling, the icon's place with it.
void handle_tray_icon_event(const fw::AppHandle& app, const fw::TrayIconEvent& event);

// The menu's handler; runs on the main thread.
void handle_tray_menu_event(const fw::AppHandle& app, const std::string& item_id);

// Whether a "tracker://status" payload says the tracker is paused.
bool status_is_paused(const fw::Json& payload);
// Tooltip and items from one status payload.
void update_tray_from_status(const fw::AppHandle& app, const fw::Json& payload);
void listen_tracker_status(const fw::AppHandle& app);

// Puts "Restart to update" into the menu once.
void offer_update(const fw::AppHandle& app, const std::string& version);

}  // namespace quv::app
