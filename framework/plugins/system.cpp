#include "framework/plugins/system.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "quv-core/files/files.hpp"

namespace quv::fw {

// ---- os ------------------------------------------------------------------------------------------------------

namespace {

std::string os_release_version() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VERSION_ID=", 0) == 0) {
      std::string value = line.substr(11);
      value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
      return value;
    }
  }
  struct utsname names {};
  return ::uname(&names) == 0 ? names.release : "unknown";
}

// "de_DE.UTF-8" → "de-DE"; "C" and "POSIX" say nothing about the user's language.
std::optional<std::string> locale_tag() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string tag(value);
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX" || tag.empty()) return std::nullopt;
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
  }
  return std::nullopt;
}

class OsPlugin : public Plugin {
 public:
  std::string name() const override { return "os"; }
  bool on_invoke(const std::string& command, Invoke& call) override {
    struct utsname names {};
    bool named = ::uname(&names) == 0;
    if (command == "platform" || command == "os_type") {
      call.resolve("linux");
    } else if (command == "family") {
      call.resolve("unix");
    } else if (command == "arch") {
      call.resolve(named ? names.machine : "unknown");
    } else if (command == "version") {
      call.resolve(os_release_version());
    } else if (command == "locale") {
      auto tag = locale_tag();
      call.resolve(tag ? Json(*tag) : Json());
    } else if (command == "exe_extension") {
      call.resolve("");
    } else if (command == "hostname") {
      call.resolve(named ? names.nodename : "");
    } else {
      return false;
    }
    return true;
  }
};

class ProcessPlugin : public Plugin {
 public:
  std::string name() const override { return "process"; }
  bool on_invoke(const std::string& command, Invoke& call) override {
    if (command != "exit") return false;
    auto code = call.optional_arg<int32_t>("code");
    if (!code) return call.reject(code.error().message), true;
    call.resolve(nullptr);
    call.app.exit(code->value_or(0));
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> os_plugin() { return std::make_unique<OsPlugin>(); }
std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

// ---- autostart -----------------------------------------------------------------------------------------------

std::string desktop_exec_quote(std::string_view argument) {
  // The desktop entry format's quoting: reserved characters force quotes; inside them ", `, $ and \ are escaped.
  bool plain = !argument.empty() && argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string_view::npos;
  std::string out;
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  return plain ? out : "\"" + out + "\"";
}

Result<> AutostartPlugin::initialize(const AppHandle& app, const Json&) {
  app_ = app;
  return {};
}

std::filesystem::path AutostartPlugin::entry_path() const {
  return app_->config_dir() / "autostart" / (app_->config().identifier + ".desktop");
}

std::string AutostartPlugin::entry_text() const {
  std::string exec = desktop_exec_quote(app_->executable_path());
  // Appended piece by piece: GCC 12 at -O3 takes `" " + desktop_exec_quote(arg)` for an overlapping copy, a false
  // alarm.
  for (const std::string& arg : args_) exec.append(" ").append(desktop_exec_quote(arg));
  std::string name = app_->context().package.product_name.empty() ? app_->config().identifier
                                                                   : app_->context().package.product_name;
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + name + "\nExec=" + exec +
         "\nTerminal=false\nStartupNotify=false\nX-GNOME-Autostart-enabled=true\n";
}

Result<> AutostartPlugin::enable() const {
  std::filesystem::path path = entry_path();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail("failed to enable autostart: " + error.message());
  error = quv::files::replace_file(path, entry_text());
  if (error) return fail("failed to enable autostart: " + error.message());
  return {};
}

Result<> AutostartPlugin::disable() const {
  std::error_code error;
  std::filesystem::remove(entry_path(), error);
  if (error) return fail("failed to disable autostart: " + error.message());
  return {};
}

Result<bool> AutostartPlugin::is_enabled() const {
  std::error_code error;
  bool present = std::filesystem::exists(entry_path(), error);
  if (error) return fail("failed to read the autostart entry: " + error.message());
  return present;
}

bool AutostartPlugin::on_invoke(const std::string& command, Invoke& call) {
  if (command == "is_enabled") {
    auto enabled = is_enabled();
    if (enabled) {
      call.resolve(*enabled);
    } else {
      call.reject(enabled.error().message);
    }
    return true;
  }
  if (command != "enable" && command != "disable") return false;
  auto done = command == "enable" ? enable() : disable();
  if (done) {
    call.resolve(nullptr);
  } else {
    call.reject(done.error().message);
  }
  return true;
}

// ---- positioner ----------------------------------------------------------------------------------------------

PhysicalPosition place_window(Position position, PhysicalSize size, const Rect& area, std::optional<Rect> tray) {
  const int32_t ax = area.position.x, ay = area.position.y, aw = area.size.width, ah = area.size.height;
  const int32_t w = size.width, h = size.height;
  PhysicalPosition at;
  switch (position) {
    case Position::TopLeft: at = {ax, ay}; break;
    case Position::TopRight: at = {ax + aw - w, ay}; break;
    case Position::BottomLeft: at = {ax, ay + ah - h}; break;
    case Position::BottomRight: at = {ax + aw - w, ay + ah - h}; break;
    case Position::TopCenter: at = {ax + (aw - w) / 2, ay}; break;
    case Position::BottomCenter: at = {ax + (aw - w) / 2, ay + ah - h}; break;
    case Position::LeftCenter: at = {ax, ay + (ah - h) / 2}; break;
    case Position::RightCenter: at = {ax + aw - w, ay + (ah - h) / 2}; break;
    case Position::Center: at = {ax + (aw - w) / 2, ay + (ah - h) / 2}; break;
    default: {
      // Tray positions: above the icon (a panel at the bottom) or, for the Bottom kinds, below it (a panel on top).
      const Rect icon = tray.value_or(Rect{});
      const int32_t tx = icon.position.x, ty = icon.position.y, tw = icon.size.width, th = icon.size.height;
      switch (position) {
        case Position::TrayLeft: at = {tx - w, ty - h}; break;
        case Position::TrayBottomLeft: at = {tx - w, ty + th}; break;
        case Position::TrayRight: at = {tx + tw, ty - h}; break;
        case Position::TrayBottomRight: at = {tx + tw, ty + th}; break;
        case Position::TrayCenter: at = {tx + (tw - w) / 2, ty - h}; break;
        case Position::TrayBottomCenter: at = {tx + (tw - w) / 2, ty + th}; break;
        default: break;
      }
    }
  }
  // Constrained: the whole window inside the area; a window larger than the area keeps its top-left corner in it.
  at.x = std::max(ax, std::min(at.x, ax + aw - w));
  at.y = std::max(ay, std::min(at.y, ay + ah - h));
  return at;
}

void PositionerPlugin::set_tray_rect(Rect rect) {
  std::lock_guard lock(mutex_);
  tray_ = rect;
}

std::optional<Rect> PositionerPlugin::tray_rect() const {
  std::lock_guard lock(mutex_);
  return tray_;
}

Result<> PositionerPlugin::move_window(const Window& window, Position position) const {
  bool tray_kind = position >= Position::TrayLeft;
  auto tray = tray_rect();
  if (tray_kind && !tray) return fail("tray position unknown");
  auto size = window.outer_size();
  if (!size) return quv::unexpected(size.error());
  Monitor monitor;
  if (tray_kind) {
    // The monitor holding the tray icon.
    PhysicalPosition centre{tray->position.x + tray->size.width / 2, tray->position.y + tray->size.height / 2};
    bool found = false;
    for (const Monitor& candidate : window.app().monitors()) {
      if (candidate.area.contains(centre)) {
        monitor = candidate;
        found = true;
        break;
      }
    }
    if (!found) monitor = window.app().primary_monitor().value_or(Monitor{});
  } else {
    auto current = window.current_monitor();
    if (!current) return quv::unexpected(current.error());
    monitor = *current;
  }
  return window.set_position(place_window(position, *size, monitor.work_area, tray));
}

bool PositionerPlugin::on_invoke(const std::string& command, Invoke& call) {
  if (command != "move_window_constrained" && command != "move_window") return false;
  auto position = call.arg<uint32_t>("position");
  if (!position) return call.reject(position.error().message), true;
  if (*position > static_cast<uint32_t>(Position::TrayBottomCenter)) {
    return call.reject(invalid_args_text("position", call.command, "unknown position " + std::to_string(*position))), true;
  }
  auto done = move_window(call.window, static_cast<Position>(*position));
  if (done) {
    call.resolve(nullptr);
  } else {
    call.reject(done.error().message);
  }
  return true;
}

}  // namespace quv::fw
