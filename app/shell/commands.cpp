#include "app/shell/commands.hpp"

#include "app/shell/capture.hpp"
#include "app/shell/quick_log.hpp"
#include "app/shell/shortcuts.hpp"

namespace quv::app {

namespace {

template <class T>
Outcome written(const T& value, void (*write)(const T&, json::Writer&)) {
  std::string out;
  json::Writer writer(out);
  write(value, writer);
  return parsed_or_null(out);
}

template <class State>
Outcome shortcut_get_for(const fw::Invoke& call, ShortcutKind kind) {
  auto state = take_state<State>(call, "state");
  if (!state) return state.error();
  return parsed_or_null(shortcut_status_json(shortcut_get(call.app, kind)));
}

template <class State>
Outcome shortcut_set_for(const fw::Invoke& call, ShortcutKind kind) {
  auto state = take_state<State>(call, "state");
  if (!state) return state.error();
  auto accelerator = take_optional_arg<std::string>(call, "accelerator");
  if (!accelerator) return accelerator.error();
  return parsed_or_null(shortcut_status_json(shortcut_set(call.app, kind, *accelerator)));
}

}  // namespace

Outcome quick_log_open_command(const fw::Invoke& call) {
  open_quick_log_window(call.app);
  return Outcome::null();
}

Outcome quick_log_shortcut_get_command(const fw::Invoke& call) {
  return shortcut_get_for<QuickLogShortcut>(call, ShortcutKind::QuickLog);
}

Outcome quick_log_shortcut_set_command(const fw::Invoke& call) {
  return shortcut_set_for<QuickLogShortcut>(call, ShortcutKind::QuickLog);
}

Outcome capture_shortcut_get_command(const fw::Invoke& call) {
  return shortcut_get_for<CaptureShortcut>(call, ShortcutKind::Capture);
}

Outcome capture_shortcut_set_command(const fw::Invoke& call) {
  return shortcut_set_for<CaptureShortcut>(call, ShortcutKind::Capture);
}

Outcome capture_take_command(const fw::Invoke& call) {
  auto state = take_state<CaptureState>(call, "state");
  if (!state) return state.error();
  auto capture = take_capture(**state);
  if (!capture) return Outcome::null();
  return written(*capture, write_capture_json);
}

Outcome capture_this_command(const fw::Invoke& call) {
  open_capture_note(call.app);
  if (auto tray = call.app.get_window("tray")) (void)tray->hide();
  return Outcome::null();
}

Outcome capture_place_command(const fw::Invoke& call) {
  if (auto window = call.app.get_window(kCaptureLabel)) place_capture_window(call.app, *window);
  return Outcome::null();
}

Outcome capture_note_command(const fw::Invoke& call) {
  auto state = take_state<CaptureState>(call, "state");
  if (!state) return state.error();
  auto capture_id = take_arg<std::string>(call, "capture_id");
  if (!capture_id) return capture_id.error();
  auto item_id = take_optional_arg<std::string>(call, "item_id");
  if (!item_id) return item_id.error();
  {
    auto guard = (*state)->note_link.lock();
    if (!guard.poisoned()) *guard = CaptureNoteLink{std::move(*capture_id), std::move(*item_id)};
  }
  if (auto window = call.app.get_window(kCaptureLabel)) (void)window->hide();
  open_quick_log_window(call.app);
  return Outcome::null();
}

Outcome capture_note_take_command(const fw::Invoke& call) {
  auto state = take_state<CaptureState>(call, "state");
  if (!state) return state.error();
  auto link = take_capture_note_link(**state);
  if (!link) return Outcome::null();
  return written(*link, write_capture_note_link_json);
}

}  // namespace quv::app
