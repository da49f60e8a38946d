// The application dispatcher's table: 39 commands whose failures are snake_case code texts. Most bodies live with
// their subsystem; the adapters here read the managed states and arguments in the order the bodies declare them.
#include "app/commands/app_state.hpp"
#include "app/commands/inline_commands.hpp"
#include "app/commands/route.hpp"
#include "app/commands/ui_host.hpp"
#include "app/meetings/meeting_commands.hpp"
#include "app/notifications/notification_commands.hpp"
#include "app/platform/wifi.hpp"
#include "app/shell/commands.hpp"
#include "app/tracking/emitter.hpp"
#include "app/tracking/interface_commands.hpp"
#include "app/voice/voice_commands.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/outbox/recent_events.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

namespace {

Outcome tracking_pause_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  auto for_ms = take_optional_arg<int64_t>(call, "forMs");
  if (!for_ms) return for_ms.error();
  auto until_ms = take_optional_arg<int64_t>(call, "untilMs");
  if (!until_ms) return until_ms.error();
  auto until_tomorrow = take_optional_arg<bool>(call, "untilTomorrow");
  if (!until_tomorrow) return until_tomorrow.error();
  const int64_t now = (*app)->clock->now_ms();
  auto status = tracking_pause((*app)->tracker, PauseChoice{*for_ms, *until_ms, *until_tomorrow}, now);
  if (!status) return Outcome::failure(status.error());
  return parsed_or_null(tracker_status_json(*status));
}

Outcome privacy_get_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  settings::PrivacyLists lists;
  if ((*app)->settings) lists = privacy_get(*(*app)->settings);
  return parsed_or_null(write_privacy_lists_json(lists));
}

Outcome privacy_set_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  auto excluded = take_arg<std::vector<std::string>>(call, "excluded");
  if (!excluded) return excluded.error();
  auto private_ = take_arg<std::vector<std::string>>(call, "private");
  if (!private_) return private_.error();
  auto lists = privacy_set((*app)->tracker, settings::PrivacyLists{std::move(*excluded), std::move(*private_)});
  if (!lists) return Outcome::failure(lists.error());
  return parsed_or_null(write_privacy_lists_json(*lists));
}

quv::Expected<std::vector<settings::WifiPlace>, std::string> read_places_argument(const Json& value) {
  auto places = read_wifi_places(value);
  if (!places) return quv::unexpected(places.error().message);
  return std::move(*places);
}

Outcome places_set_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  auto places = take_arg_with<std::vector<settings::WifiPlace>>(call, "places", read_places_argument);
  if (!places) return places.error();
  auto on = take_arg<bool>(call, "on");
  if (!on) return on.error();
  places_set((*app)->tracker, settings::PlaceList{std::move(*places), *on});
  return Outcome::null();
}

Outcome recent_events_command(const fw::Invoke& call) {
  auto app = take_state<AppState>(call, "state");
  if (!app) return app.error();
  auto host = take_state<UiHost>(call, "host");
  if (!host) return host.error();
  auto limit = take_optional_arg<uint64_t>(call, "limit");
  if (!limit) return limit.error();
  const host::SessionStatus session = (*host)->client->session().status_now();
  std::optional<std::string> user;
  if (session.signed_in) user = session.user_id;
  auto events = recent_events((*app)->outbox, user, *limit);
  if (!events) return Outcome::failure(events.error());
  return parsed_or_null(write_recent_events_json(*events));
}

// Reads the Wi-Fi name on the blocking pool; `announce` also tells every window.
boost::asio::awaitable<Outcome> wifi_reading(fw::Invoke call, bool announce) {
  auto app = take_state<AppState>(call, "state");
  if (!app) co_return app.error();
  auto runtime = take_state<sync::Runtime>(call, "runtime");
  if (!runtime) co_return runtime.error();
  std::shared_ptr<WifiSource> source = (*app)->wifi;
  if (!source) co_return Outcome::failure(std::string(kWifiUnavailable));
  auto read = [source] { return wifi_status_command(*source); };
  auto status = co_await (*runtime)->run_blocking(std::move(read));
  if (!status || !*status) co_return Outcome::failure(std::string(kWifiUnavailable));
  const std::string text = write_wifi_access_json(**status);
  if (announce) call.app.emit(kWifiChangedEvent, parsed_or_null(text));
  co_return parsed_or_null(text);
}

boost::asio::awaitable<Outcome> wifi_status_task(fw::Invoke call) { return wifi_reading(std::move(call), false); }
boost::asio::awaitable<Outcome> wifi_allow_task(fw::Invoke call) { return wifi_reading(std::move(call), true); }

const std::vector<NamedEntry>& table() {
  static const std::vector<NamedEntry> entries = {
      {"tracker_status", in_place(tracker_status_command)},
      {"tracking_pause", in_place(tracking_pause_command)},
      {"tracking_resume", in_place(tracking_resume_command)},
      {"privacy_get", in_place(privacy_get_command)},
      {"privacy_set", in_place(privacy_set_command)},
      {"keywords_set", in_place(keywords_set_command)},
      {"places_set", in_place(places_set_command)},
      {"wifi_status", task(wifi_status_task)},
      {"wifi_allow", task(wifi_allow_task)},
      {"wifi_open_settings", in_place(wifi_open_settings_command)},
      {"recent_events", in_place(recent_events_command)},
      {"accessibility_status", in_place(accessibility_command)},
      {"accessibility_request", in_place(accessibility_command)},
      {"meeting_window_fit", in_place(meeting_window_fit_command)},
      {"quick_log_open", in_place(quick_log_open_command)},
      {"quick_log_shortcut_get", in_place(quick_log_shortcut_get_command)},
      {"quick_log_shortcut_set", in_place(quick_log_shortcut_set_command)},
      {"capture_shortcut_get", in_place(capture_shortcut_get_command)},
      {"capture_shortcut_set", in_place(capture_shortcut_set_command)},
      {"capture_take", in_place(capture_take_command)},
      {"capture_this", in_place(capture_this_command)},
      {"capture_place", in_place(capture_place_command)},
      {"capture_note", in_place(capture_note_command)},
      {"capture_note_take", in_place(capture_note_take_command)},
      {"voice_permission", task(voice_permission_command)},
      {"voice_start", task(voice_start_command)},
      {"voice_stop", task(voice_stop_command)},
      {"voice_cancel", task(voice_cancel_command)},
      {"voice_take", in_place(voice_take_command)},
      {"nudge_show", in_place(nudge_show_command)},
      {"nudge_clear", in_place(nudge_clear_command)},
      {"notifications_permission", task(notifications_permission_command)},
      {"notifications_request_permission", task(notifications_request_permission_command)},
      {"countdown_set", in_place(countdown_set_command)},
      {"meeting_state", in_place(meeting_state_command)},
      {"meeting_watch_set", in_place(meeting_watch_set_command)},
      {"meeting_ignore", in_place(meeting_ignore_command)},
      {"meeting_queue", in_place(meeting_queue_command)},
      {"meeting_switch_on", task(meeting_switch_on_task)},
  };
  return entries;
}

}  // namespace

std::span<const NamedEntry> app_command_table() { return table(); }

}  // namespace quv::app
