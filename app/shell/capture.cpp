#include "app/shell/capture.hpp"

#include <array>

#include "app/shell/placement.hpp"
#include "app/commands/windows.hpp"
#include "app/shell/quick_log.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/os/identify.hpp"
#include "quv-core/os/privacy.hpp"
#include "quv-core/text/text.hpp"
#include "quv-core/time/time.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kCaptureLog{kCaptureLogTarget};

constexpr std::array<std::string_view, 10> kShellWindowClasses = {
    "Progman",           "WorkerW",                    "Shell_TrayWnd",
    "Shell_SecondaryTrayWnd", "ForegroundStaging",     "MultitaskingViewFrame",
    "NotifyIconOverflowWindow", "Windows.UI.Core.CoreWindow", "XamlExplorerHostIslandWindow",
    "TopLevelWindowForOverflowXamlIsland"};

template <class T>
std::optional<T> take(sync::Mutex<std::optional<T>>& slot) {
  auto guard = slot.lock();
  if (guard.poisoned()) return std::nullopt;
  return std::exchange(*guard, std::nullopt);
}

}  // namespace

void write_capture_json(const Capture& capture, json::Writer& writer) {
  writer.begin_object();
  switch (capture.kind) {
    case Capture::Kind::Window:
      writer.key("kind").string("window").key("at_ms").integer(capture.at_ms);
      writer.key("app").string(capture.app).key("site").optional_string(capture.site);
      writer.key("title").string(capture.title);
      break;
    case Capture::Kind::Private:
      writer.key("kind").string("private").key("at_ms").integer(capture.at_ms);
      break;
    case Capture::Kind::Nothing:
      writer.key("kind").string("nothing").key("at_ms").integer(capture.at_ms);
      break;
  }
  writer.end_object();
}

void write_capture_note_link_json(const CaptureNoteLink& link, json::Writer& writer) {
  writer.begin_object().key("capture_id").string(link.capture_id).key("item_id").optional_string(link.item_id);
  writer.end_object();
}

bool is_capturable_window(Desktop& desktop, WindowId window, uint32_t own_process_id) {
  const uint32_t process = desktop.window_process_id(window);
  if (process == 0 || process == own_process_id) return false;
  const std::string class_name = desktop.window_class(window);
  for (std::string_view shell : kShellWindowClasses) {
    if (class_name == shell) return false;
  }
  return true;
}

std::optional<WindowSample> find_capture_sample(Desktop& desktop, ProcessInfo& processes) {
  const uint32_t own = processes.own_process_id();
  const MonitorList monitors = monitor_list(desktop);
  if (WindowId front = desktop.foreground_window(); front != 0 && is_capturable_window(desktop, front, own)) {
    return window_app_and_monitor(desktop, processes, front, monitors);
  }
  std::optional<WindowSample> sample;
  int looked = 0;
  desktop.for_each_top_level_window([&](WindowId window) {
    if (++looked > kMaxCaptureWalk) return false;
    if (!is_app_window(desktop, window) || !is_capturable_window(desktop, window, own)) return true;
    sample = window_app_and_monitor(desktop, processes, window, monitors);
    return !sample.has_value();
  });
  return sample;
}

Capture make_capture(const std::optional<WindowSample>& sample, const settings::PrivacyLists& privacy, int64_t at_ms) {
  Capture capture{Capture::Kind::Nothing, at_ms, {}, {}, {}};
  if (!sample) return capture;
  std::string app = normalize_name(sample->app);
  if (app.empty()) return capture;
  std::optional<std::string> site;
  if (is_browser(sample->app)) site = domain_from_address(sample->title);
  const PrivacyRules rules = merge_privacy_lists(privacy.excluded, privacy.private_);
  if (privacy_class(rules, sample->app, site) != PrivacyClass::Shown) {
    capture.kind = Capture::Kind::Private;
    return capture;
  }
  capture.kind = Capture::Kind::Window;
  capture.app = std::move(app);
  capture.site = std::move(site);
  capture.title = std::string(trim_white_space(sample->title));
  return capture;
}

fw::WindowConfig capture_window_config() {
  fw::WindowConfig config = small_window_config(kCaptureLabel, kCaptureWidth, kCaptureHeight);
  // The user's application keeps the focus.
  config.focus = false;
  return config;
}

void place_capture_window(const fw::AppHandle& app, const fw::Window& window) {
  auto monitor = monitor_under_cursor(app);
  if (!monitor) return;
  auto inner = window.inner_size();
  std::optional<fw::PhysicalSize> size;
  if (inner) size = *inner;
  (void)window.set_position(capture_position(monitor->work_area, monitor->scale_factor, size));
}

void open_capture_note(const fw::AppHandle& app) {
  if (!signed_in(app)) {
    (void)show_main_window_at(app, std::nullopt);
    return;
  }
  std::optional<WindowSample> sample;
  if (auto desktop = app.try_state<CaptureDesktop>(); desktop && desktop->open && desktop->processes) {
    if (auto view = desktop->open()) sample = find_capture_sample(*view, *desktop->processes);
  }
  settings::PrivacyLists privacy;
  if (auto store = app.try_state<settings::StoreProvider>()) privacy = settings::load_settings(*store).privacy;
  Capture capture = make_capture(sample, privacy, now_ms());
  if (auto state = app.try_state<CaptureState>()) {
    auto guard = state->pending.lock();
    if (!guard.poisoned()) *guard = std::move(capture);
  }

  if (auto earlier = app.get_window(kCaptureLabel)) (void)earlier->destroy();
  auto window = app.create_window(capture_window_config());
  if (!window) {
    kCaptureLog.warn("the capture note couldn't be shown: {}", window.error().message);
    return;
  }
  place_capture_window(app, *window);
  if (auto shown = window->show(); !shown) kCaptureLog.warn("the capture note couldn't be shown: {}", shown.error().message);
}

std::optional<Capture> take_capture(CaptureState& state) { return take(state.pending); }

std::optional<CaptureNoteLink> take_capture_note_link(CaptureState& state) { return take(state.note_link); }

}  // namespace quv::app
