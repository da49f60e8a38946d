#include "app/meetings/meeting_commands.hpp"

#include <array>

#include "app/meetings/meeting_queue.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kMeetingCommandsLog{"quv_desktop_lib::meeting"};
constexpr std::array<std::string_view, 5> kWatchKeys = {"on", "teams", "zoom", "live_captions", "offered"};

std::array<bool*, 5> switches(settings::MeetingWatch& watch) {
  return {&watch.on, &watch.teams, &watch.zoom, &watch.live_captions, &watch.offered};
}

Expected<MeetingOp, std::string> read_op_argument(const Json& value) { return read_meeting_op(value); }

}  // namespace

std::string meeting_state_json(MeetingState& state) {
  const settings::MeetingWatch watch = meeting_watch_now(state);
  const std::optional<MeetingStatus> status = meeting_status_now(state);
  const MeetingUploadStatus upload = meeting_upload_now(state);
  std::string out;
  out.reserve(128);
  json::Writer writer(out);
  writer.begin_object().key("watch");
  write_meeting_watch(writer, watch);
  writer.key("status");
  if (status) {
    write_meeting_status(writer, *status);
  } else {
    writer.null();
  }
  writer.key("upload");
  write_meeting_upload_status(writer, upload);
  writer.end_object();
  return out;
}

Expected<settings::MeetingWatch, std::string> read_watch_argument(const Json& value) {
  settings::MeetingWatch watch;
  const auto flags = switches(watch);
  if (value.is_array()) {
    if (value.size() > flags.size()) return unexpected(std::string("invalid length, expected at most 5 switches"));
    for (size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_boolean()) return unexpected("invalid type for `" + std::string(kWatchKeys[i]) + "`, expected a boolean");
      *flags[i] = value[i].get<bool>();
    }
    return watch;
  }
  if (!value.is_object()) return unexpected(std::string("invalid type, expected struct MeetingWatch"));
  for (size_t i = 0; i < flags.size(); ++i) {
    const Json* member = json::find_member(value, kWatchKeys[i]);
    if (!member) continue;
    if (!member->is_boolean()) {
      return unexpected("invalid type for `" + std::string(kWatchKeys[i]) + "`, expected a boolean");
    }
    *flags[i] = member->get<bool>();
  }
  return watch;
}

Outcome meeting_state_command(const fw::Invoke& call) {
  auto state = take_state<MeetingState>(call, kMeetingStateKey);
  if (!state) return state.error();
  return parsed_or_null(meeting_state_json(**state));
}

Outcome meeting_watch_set_command(const fw::Invoke& call) {
  auto state = take_state<MeetingState>(call, kMeetingStateKey);
  if (!state) return state.error();
  auto watch = take_arg_with<settings::MeetingWatch>(call, "watch", read_watch_argument);
  if (!watch) return watch.error();
  {
    auto shared = (*state)->watch.lock();
    if (!shared.poisoned()) *shared = *watch;
  }
  if (auto store = call.app.try_state<settings::StoreProvider>()) {
    settings::settings_store_set(*store, settings::kMeetingCaptureKey, settings::to_value(*watch));
  }
  caption_command_send(**state, caption_command::Watch{*watch});
  std::string out;
  json::Writer writer(out);
  write_meeting_watch(writer, *watch);
  return parsed_or_null(out);
}

Outcome meeting_ignore_command(const fw::Invoke& call) {
  auto state = take_state<MeetingState>(call, kMeetingStateKey);
  if (!state) return state.error();
  caption_command_send(**state, caption_command::Ignore{});
  return Outcome::null();
}

Outcome meeting_queue_command(const fw::Invoke& call) {
  auto state = take_state<MeetingState>(call, kMeetingStateKey);
  if (!state) return state.error();
  auto op = take_arg_with<MeetingOp>(call, "op", read_op_argument);
  if (!op) return op.error();
  auto waiting = meeting_queue(**state, *op);
  if (!waiting) return Outcome::failure(std::string(waiting.error()));
  Json answer = Json::object();
  answer["waiting"] = *waiting;
  return answer;
}

std::optional<SwitchOnResult> switch_on_wait(sync::ReplyReceiver<SwitchOnResult>& answer,
                                             std::chrono::milliseconds wait) {
  auto result = answer.recv_timeout(wait);
  if (!result) return std::nullopt;
  return std::move(*result);
}

boost::asio::awaitable<Outcome> meeting_switch_on_task(fw::Invoke call) {
  auto state = take_state<MeetingState>(call, kMeetingStateKey);
  if (!state) co_return state.error();
  auto live_captions = take_arg<bool>(call, "live_captions");
  if (!live_captions) co_return live_captions.error();
  auto runtime = take_state<sync::Runtime>(call, "runtime");
  if (!runtime) co_return runtime.error();
  auto [reply, answer] = sync::make_reply<SwitchOnResult>();
  caption_command_send(**state, caption_command::SwitchOn{*live_captions, std::move(reply)});
  auto receiver = std::make_shared<sync::ReplyReceiver<SwitchOnResult>>(std::move(answer));
  auto wait = [receiver] { return switch_on_wait(*receiver, kSwitchOnWait); };
  auto result = co_await (*runtime)->run_blocking(std::move(wait));
  if (!result || !*result) co_return Outcome::failure(std::string(kCaptionsUnavailable));
  co_return parsed_or_null(switch_on_result_json(**result));
}

void meeting_window_create(const fw::AppHandle& app) {
  if (app.get_window(kMeetingWindowLabel)) return;
  fw::WindowConfig config;
  config.label = std::string(kMeetingWindowLabel);
  config.url = "index.html";
  config.title = "QUV meeting capture";
  config.width = 96;
  config.height = 96;
  config.resizable = false;
  config.visible = false;
  config.transparent = true;
  config.decorations = false;
  config.always_on_top = true;
  config.focus = false;
  // Like the tray popup, a small floating window of the same kind: no taskbar entry, no shadow.
  config.skip_taskbar = true;
  config.shadow = false;
  if (auto made = app.create_window(std::move(config)); !made) {
    kMeetingCommandsLog.warn("meeting window failed: {}", made.error().message);
  }
}

}  // namespace quv::app
