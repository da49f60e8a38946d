#include "app/shell/shortcuts.hpp"

#include "app/shell/capture.hpp"
#include "app/shell/quick_log.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/text/text.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kShortcutsLog{kShortcutLogTarget};

struct KindInfo {
  std::string_view default_accelerator;
  std::string_view settings_key;
  void (*action)(const fw::AppHandle&);
};

KindInfo info_of(ShortcutKind kind) {
  if (kind == ShortcutKind::QuickLog) {
    return {kQuickLogDefaultShortcut, settings::kQuickLogShortcutKey, open_quick_log_window};
  }
  return {kCaptureDefaultShortcut, settings::kCaptureShortcutKey, open_capture_note};
}

// The state of a kind; both are managed by the run function before anything can ask.
sync::Mutex<ShortcutStatus>* state_of(const fw::AppHandle& app, ShortcutKind kind) {
  if (kind == ShortcutKind::QuickLog) {
    auto state = app.try_state<QuickLogShortcut>();
    return state ? &state->pair : nullptr;
  }
  auto state = app.try_state<CaptureShortcut>();
  return state ? &state->pair : nullptr;
}

void store(sync::Mutex<ShortcutStatus>& state, ShortcutStatus value) {
  auto guard = state.lock();
  *guard = std::move(value);
}

ShortcutStatus register_kind(const fw::AppHandle& app, ShortcutKind kind, const std::string& requested) {
  KindInfo info = info_of(kind);
  sync::Mutex<ShortcutStatus>* state = state_of(app, kind);
  if (!state) return ShortcutStatus{requested, false};
  return register_shortcut(app, *state, info.default_accelerator, requested, info.action);
}

}  // namespace

std::string shortcut_status_json(const ShortcutStatus& status) {
  std::string out;
  json::Writer(out).begin_object().key("accelerator").string(status.accelerator).key("registered").boolean(
      status.registered).end_object();
  return out;
}

ShortcutStatus shortcut_status(sync::Mutex<ShortcutStatus>& state, std::string_view default_accelerator) {
  auto guard = state.lock();
  if (guard.poisoned()) return ShortcutStatus{std::string(default_accelerator), false};
  return *guard;
}

ShortcutStatus register_shortcut(const fw::AppHandle& app, sync::Mutex<ShortcutStatus>& state,
                                 std::string_view default_accelerator, const std::string& requested,
                                 ShortcutAction action) {
  const ShortcutStatus current = shortcut_status(state, default_accelerator);
  if (current.registered && current.accelerator == requested) return current;

  auto* plugin = app.plugin<fw::GlobalShortcutPlugin>("global-shortcut");
  fw::Result<> done = fw::fail("the global-shortcut plugin is not registered");
  if (plugin) {
    done = plugin->register_shortcut(requested, [action](const fw::AppHandle& handle, fw::ShortcutState pressed) {
      if (pressed == fw::ShortcutState::Pressed) action(handle);
    });
  }
  if (!done) {
    kShortcutsLog.warn("a shortcut was not registered: {}", done.error().message);
    // A shortcut that works stays as it is; only a kind without one takes the refused text.
    if (!current.registered) store(state, ShortcutStatus{requested, false});
    return ShortcutStatus{requested, false};
  }
  if (current.registered) (void)plugin->unregister(current.accelerator);
  store(state, ShortcutStatus{requested, true});
  return ShortcutStatus{requested, true};
}

ShortcutStatus register_quick_log_shortcut(const fw::AppHandle& app, const std::string& requested) {
  return register_kind(app, ShortcutKind::QuickLog, requested);
}

ShortcutStatus register_capture_shortcut(const fw::AppHandle& app, const std::string& requested) {
  return register_kind(app, ShortcutKind::Capture, requested);
}

void register_shortcuts_at_start(const fw::AppHandle& app, const settings::DesktopSettings& loaded) {
  (void)register_quick_log_shortcut(app, loaded.quick_log_shortcut.value_or(std::string(kQuickLogDefaultShortcut)));
  (void)register_capture_shortcut(app, loaded.capture_shortcut.value_or(std::string(kCaptureDefaultShortcut)));
}

ShortcutStatus shortcut_get(const fw::AppHandle& app, ShortcutKind kind) {
  KindInfo info = info_of(kind);
  sync::Mutex<ShortcutStatus>* state = state_of(app, kind);
  if (!state) return ShortcutStatus{std::string(info.default_accelerator), false};
  return shortcut_status(*state, info.default_accelerator);
}

ShortcutStatus shortcut_set(const fw::AppHandle& app, ShortcutKind kind, const std::optional<std::string>& accelerator) {
  KindInfo info = info_of(kind);
  const bool blank = !accelerator || trim_white_space(*accelerator).empty();
  const std::string requested = blank ? std::string(info.default_accelerator) : *accelerator;
  ShortcutStatus status = register_kind(app, kind, requested);
  if (status.registered) {
    if (auto store = app.try_state<settings::StoreProvider>()) {
      json::Value value = requested == info.default_accelerator ? json::Value(nullptr) : json::Value(requested);
      settings::settings_store_set(*store, info.settings_key, std::move(value));
    }
  }
  return status;
}

}  // namespace quv::app
