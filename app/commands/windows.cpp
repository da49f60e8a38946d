#include "app/commands/windows.hpp"

#include <algorithm>

#include "app/commands/host_commands.hpp"
#include "framework/plugins/system.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/sync/runtime.hpp"

namespace quv::app {

namespace {

struct KindNames {
  WindowKind kind;
  std::string_view label;
  std::string_view name;
};

constexpr std::array<KindNames, 5> kKinds = {{{WindowKind::Main, "main", "main"},
                                              {WindowKind::QuickLog, "quick-log", "quick_log"},
                                              {WindowKind::Tray, "tray", "tray"},
                                              {WindowKind::Meeting, "meeting", "meeting"},
                                              {WindowKind::Capture, "capture", "capture"}}};

const KindNames& names_of(WindowKind kind) { return kKinds[static_cast<size_t>(kind)]; }

bool is_app_path_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '&' || c == '-' ||
         c == '.' || c == '/' || c == '=' || c == '?' || c == '_';
}

// The opener a set-up installed, if any.
template <class Member>
void run_opener(const fw::AppHandle& app, Member member) {
  auto openers = app.try_state<SmallWindowOpeners>();
  if (openers && (*openers).*member) ((*openers).*member)(app);
}

constexpr log::Logger kWindowsLog{"quv_desktop_lib"};

// The window, built from its configuration entry when it does not exist (yet, or any more).
fw::Result<fw::Window> window_or_built(const fw::AppHandle& app, std::string_view label) {
  if (auto window = app.get_window(label)) return *window;
  const fw::WindowConfig* entry = app.config().window(label);
  if (entry == nullptr) return fw::fail("no window entry for " + std::string(label));
  fw::Result<fw::Window> built = app.create_window(*entry);
  // Two threads that both found it missing: the one built first serves both.
  if (!built) {
    if (auto window = app.get_window(label)) return *window;
  }
  return built;
}

// Over the tray icon, as far as the positioner knows where it is.
fw::Result<> place_over_tray(const fw::AppHandle& app, const fw::Window& window) {
  auto* positioner = app.plugin<fw::PositionerPlugin>("positioner");
  std::optional<fw::Rect> tray = positioner ? positioner->tray_rect() : std::nullopt;
  if (!tray) return fw::fail("tray position unknown");
  auto size = window.outer_size();
  if (!size) return quv::unexpected(size.error());
  return window.set_position(tray_centre_position(*size, *tray, app.monitors()));
}

quv::Expected<WindowKind, std::string> read_window_kind(const Json& value) {
  if (value.is_string()) {
    if (auto kind = window_kind_from_name(value.get<std::string>())) return *kind;
    return quv::unexpected("unknown variant `" + value.get<std::string>() +
                           "`, expected one of `main`, `quick_log`, `tray`, `meeting`, `capture`");
  }
  return quv::unexpected("invalid type: " + fw::detail::json_type_text(value) + ", expected a window kind");
}

}  // namespace

std::string_view window_label(WindowKind kind) { return names_of(kind).label; }
std::string_view window_kind_name(WindowKind kind) { return names_of(kind).name; }

std::optional<WindowKind> window_kind_from_label(std::string_view label) {
  for (const KindNames& names : kKinds) {
    if (names.label == label) return names.kind;
  }
  return std::nullopt;
}

std::optional<WindowKind> window_kind_from_name(std::string_view name) {
  for (const KindNames& names : kKinds) {
    if (names.name == name) return names.kind;
  }
  return std::nullopt;
}

bool is_app_path(std::string_view path) {
  if (path.empty() || path.size() > 256 || path.front() != '/' || path.starts_with("//")) return false;
  if (path.find("..") != std::string_view::npos) return false;
  return std::all_of(path.begin(), path.end(), [](char c) { return is_app_path_byte(static_cast<unsigned char>(c)); });
}

fw::Result<> emit_navigate(const fw::AppHandle& app, std::string_view label, std::string_view path) {
  // A window made just now (the main window made again, the tray popup at its first showing) has no page that
  // listens yet: the page goes there once it does.
  app.emit_to_when_heard(label, kNavigateEvent, Json{{"path", path}});
  return {};
}

fw::Result<fw::Window> main_window(const fw::AppHandle& app) {
  if (auto window = app.get_window("main")) return *window;
  kWindowsLog.info("the main window is gone; a new one is made");
  return window_or_built(app, "main");
}

fw::Result<> show_main_window_at(const fw::AppHandle& app, std::optional<std::string_view> path) {
  auto window = main_window(app);
  if (!window) return quv::unexpected(window.error());
  if (auto done = window->unminimize(); !done) return done;
  if (auto done = window->show(); !done) return done;
  if (auto done = window->set_focus(); !done) return done;
  if (path) return emit_navigate(app, "main", *path);
  return {};
}

fw::Result<> show_small_window(const fw::AppHandle& app, WindowKind kind) {
  if (kind == WindowKind::QuickLog) {
    // The opener shows the main window instead while signed out, and logs its own failures.
    run_opener(app, &SmallWindowOpeners::open_quick_log);
    return {};
  }
  if (kind == WindowKind::Main) return fw::fail("the main window is no small window");
  auto window = window_or_built(app, window_label(kind));
  if (!window) return quv::unexpected(window.error());
  switch (kind) {
    case WindowKind::Tray: {
      (void)place_over_tray(app, *window);  // shown where it was when it cannot be placed
      if (auto done = window->show(); !done) return done;
      if (auto done = window->set_focus(); !done) return done;
      return emit_navigate(app, "tray", kTrayPath);
    }
    case WindowKind::Meeting: meeting_settings_open(app); return {};
    default: run_opener(app, &SmallWindowOpeners::open_capture); return {};
  }
}

void meeting_settings_open(const fw::AppHandle& app) {
  run_opener(app, &SmallWindowOpeners::create_meeting);
  // The event goes first, so the page opens its settings before it appears.
  app.emit_to("meeting", kMeetingSettingsEvent, nullptr);
  auto window = app.get_window("meeting");
  if (!window) return;
  (void)window->show();
  (void)window->set_focus();
}

fw::PhysicalPosition tray_centre_position(fw::PhysicalSize size, const fw::Rect& tray,
                                          const std::vector<fw::Monitor>& monitors) {
  const int64_t x = tray.position.x, y = tray.position.y, width = tray.size.width, height = tray.size.height;
  const int64_t w = size.width, h = size.height;
  int64_t left = x + width / 2 - w / 2;
  int64_t top = y - h;
  if (top < 0) top = y + height;  // no room above: below the icon
  for (const fw::Monitor& monitor : monitors) {
    if (!monitor.area.contains(tray.position)) continue;
    const int64_t mx = monitor.area.position.x, my = monitor.area.position.y;
    const int64_t mw = monitor.area.size.width, mh = monitor.area.size.height;
    if (left < mx) {
      left = mx;
    } else if (left + w > mx + mw) {
      left = mx + mw - w;
    }
    if (top < my) {
      top = my;
    } else if (top + h > my + mh) {
      top = my + mh - h;
    }
    break;
  }
  auto clamp32 = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  };
  return fw::PhysicalPosition{clamp32(left), clamp32(top)};
}

boost::asio::awaitable<Outcome> window_show_command(fw::Invoke call) {
  auto kind = take_arg_with<WindowKind>(call, "window", read_window_kind);
  if (!kind) co_return kind.error();
  auto path = take_optional_arg<std::string>(call, "path");
  if (!path) co_return path.error();
  // The rule holds for every kind, also where the path goes unused.
  if (*path && !is_app_path(**path)) co_return host_failure(host::ipc_error_bad_request("That isn't an app path."));
  // On the main thread, where a window request reports its own failure (from elsewhere it is only queued).
  auto [reply, answer] = sync::make_reply<bool>();
  auto show = [app = call.app, kind = *kind, path = *path, reply = std::make_shared<sync::ReplySender<bool>>(
                                                                std::move(reply))] {
    fw::Result<> shown = kind == WindowKind::Main ? show_main_window_at(app, path) : show_small_window(app, kind);
    reply->send(shown.has_value());
  };
  call.app.post(std::move(show));
  auto shown = co_await sync::async_recv(answer);
  if (!shown || !*shown) {
    co_return host_failure(host::ipc_error(host::IpcErrorKind::Unavailable, "The window couldn't be shown."));
  }
  co_return Outcome::null();
}

}  // namespace quv::app
