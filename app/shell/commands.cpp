#include "app/shell/commands.hpp"

#include <functional>
#include <map>

#include "app/shell/app_state.hpp"
#include "app/shell/capture.hpp"
#include "app/shell/quick_log.hpp"
#include "app/shell/shortcuts.hpp"
#include "app/shell/tray.hpp"
#include "app/tracking/tracking_commands.hpp"

namespace quv::app {

namespace {

using Body = std::function<void(fw::Invoke&)>;

fw::Json parsed(const std::string& text) { return fw::Json::parse(text); }

fw::Json status_json(const ShortcutStatus& status) { return parsed(shortcut_status_json(status)); }

// Runs `body` with the managed state, or rejects with the framework's missing-state text.
template <class T>
void with_state(fw::Invoke& call, std::string_view key, const std::function<void(T&)>& body) {
  auto state = call.app.state<T>(key, call.command);
  if (!state) return call.reject(state.error().message);
  body(**state);
}

void shortcut_set_command(fw::Invoke& call, ShortcutKind kind) {
  auto accelerator = call.optional_arg<std::string>("accelerator");
  if (!accelerator) return call.reject(accelerator.error().message);
  call.resolve(status_json(shortcut_set(call.app, kind, *accelerator)));
}

const std::map<std::string, Body, std::less<>>& table() {
  static const std::map<std::string, Body, std::less<>> commands = {
      {"quick_log_open",
       [](fw::Invoke& call) {
         open_quick_log_window(call.app);
         call.resolve(nullptr);
       }},
      {"quick_log_shortcut_get",
       [](fw::Invoke& call) { call.resolve(status_json(shortcut_get(call.app, ShortcutKind::QuickLog))); }},
      {"quick_log_shortcut_set", [](fw::Invoke& call) { shortcut_set_command(call, ShortcutKind::QuickLog); }},
      {"capture_shortcut_get",
       [](fw::Invoke& call) { call.resolve(status_json(shortcut_get(call.app, ShortcutKind::Capture))); }},
      {"capture_shortcut_set", [](fw::Invoke& call) { shortcut_set_command(call, ShortcutKind::Capture); }},
      {"capture_take",
       [](fw::Invoke& call) {
         with_state<CaptureState>(call, "state", [&](CaptureState& state) {
           auto capture = take_capture(state);
           if (!capture) return call.resolve(nullptr);
           std::string out;
           json::Writer writer(out);
           write_capture_json(*capture, writer);
           call.resolve(parsed(out));
         });
       }},
      {"capture_this",
       [](fw::Invoke& call) {
         open_capture_note(call.app);
         if (auto tray = call.app.get_window("tray")) (void)tray->hide();
         call.resolve(nullptr);
       }},
      {"capture_place",
       [](fw::Invoke& call) {
         if (auto window = call.app.get_window(kCaptureLabel)) place_capture_window(call.app, *window);
         call.resolve(nullptr);
       }},
      {"capture_note",
       [](fw::Invoke& call) {
         auto capture_id = call.arg<std::string>("capture_id");
         if (!capture_id) return call.reject(capture_id.error().message);
         auto item_id = call.optional_arg<std::string>("item_id");
         if (!item_id) return call.reject(item_id.error().message);
         with_state<CaptureState>(call, "state", [&](CaptureState& state) {
           {
             auto guard = state.note_link.lock();
             if (!guard.poisoned()) *guard = CaptureNoteLink{*capture_id, *item_id};
           }
           if (auto window = call.app.get_window(kCaptureLabel)) (void)window->hide();
           open_quick_log_window(call.app);
           call.resolve(nullptr);
         });
       }},
      {"capture_note_take",
       [](fw::Invoke& call) {
         with_state<CaptureState>(call, "state", [&](CaptureState& state) {
           auto link = take_capture_note_link(state);
           if (!link) return call.resolve(nullptr);
           std::string out;
           json::Writer writer(out);
           write_capture_note_link_json(*link, writer);
           call.resolve(parsed(out));
         });
       }},
      {"tracking_resume",
       [](fw::Invoke& call) {
         with_state<AppState>(call, "state", [&](AppState& state) {
           auto status = tracking_resume(state.tracker.sender);
           if (!status) return call.reject(std::string(kTrackerUnavailable));
           call.resolve(parsed(tracker_status_json(*status)));
         });
       }},
  };
  return commands;
}

}  // namespace

bool route_shell_command(fw::Invoke& call) {
  auto found = table().find(call.command);
  if (found == table().end()) return false;
  found->second(call);
  return true;
}

}  // namespace quv::app
