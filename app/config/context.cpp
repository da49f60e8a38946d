#include "app/config/context.hpp"

#include <png.h>

#include <string>
#include <vector>

#include "quv-core/log/log.hpp"
#include "quv-core/version.hpp"
#include "quv-host/net/service_url.hpp"

namespace quv::generated {
const quv::fw::AssetTable& quv_assets();
const quv::fw::AssetTable& quv_icons();
}

namespace quv::app::config {

namespace {

fw::WindowConfig main_window() {
  fw::WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.title = "QUV";
  window.width = 1100;
  window.height = 720;
  window.min_width = 800;
  window.min_height = 560;
  window.create = true;
  window.visible = true;
  window.focus = true;
  window.decorations = true;
  window.shadow = true;
  window.transparent = false;
  window.always_on_top = false;
  window.visible_on_all_workspaces = false;
  window.skip_taskbar = false;
  window.resizable = true;
  window.maximizable = true;
  window.minimizable = true;
  window.closable = true;
  window.drag_drop_enabled = true;
  window.no_redirection_bitmap = false;
  window.accept_first_mouse = false;
  return window;
}

fw::WindowConfig tray_window() {
  fw::WindowConfig window;
  window.label = "tray";
  window.url = "index.html";
  window.title = "QUV";
  window.width = 388;
  window.height = 480;
  window.create = false;
  window.visible = false;
  window.focus = false;
  window.decorations = false;
  window.shadow = false;
  window.transparent = true;
  window.always_on_top = true;
  window.visible_on_all_workspaces = true;
  window.skip_taskbar = true;
  window.resizable = false;
  window.maximizable = false;
  window.minimizable = false;
  window.closable = true;
  window.drag_drop_enabled = false;
  window.no_redirection_bitmap = true;
  window.accept_first_mouse = true;
  return window;
}

// "https://api.quv.example" → "https://api.quv.example"; "http://127.0.0.1:8787" keeps its port.
std::string service_origin() { return host::built_in_base_url().origin(); }

const std::vector<std::string> kAllWindows = {"capture", "main", "meeting", "quick-log", "tray"};

// The commands of the framework's default sets, by group.
const std::vector<std::pair<std::string, std::vector<std::string>>> kCoreDefaults = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "version", "framework_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
      "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
      "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
      "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
      "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
      "scene_identifier", "theme", "title"}},
};

void grant(fw::PermissionTable& table, const std::vector<std::string>& commands, const std::vector<std::string>& windows) {
  for (const std::string& command : commands) table.allow(command, fw::Grant{windows, {}, true});
}

}  // namespace

// The page opens no network connection of its own: commands travel through the webview's message handler, which no
// source list governs, and the web engine resolves every *.localhost name to this machine, so naming such a host
// would let the page reach whatever listens there.
fw::ContentSecurityPolicy content_security_policy() {
  return fw::ContentSecurityPolicy{{{"default-src", "'self' customprotocol: asset:"},
                                    {"connect-src", "'none'"},
                                    {"img-src", "'self' asset: blob: data:"},
                                    {"style-src", "'self' 'unsafe-inline'"}}};
}

fw::ContentSecurityPolicy development_security_policy() {
  fw::ContentSecurityPolicy policy = content_security_policy();
  policy.directives[1].second = "http://localhost:5173 ws://localhost:5173";
  return policy;
}

fw::PermissionTable permission_table() {
  fw::PermissionTable table;
  std::vector<std::string> core;
  for (const auto& [group, commands] : kCoreDefaults) {
    for (const std::string& command : commands) core.push_back("plugin:" + group + "|" + command);
  }
  // Two grants per core key, as the resolved tables record them.
  grant(table, core, {"main", "quick-log"});
  grant(table, core, kAllWindows);
  grant(table,
        {"plugin:autostart|disable", "plugin:autostart|enable", "plugin:autostart|is_enabled", "plugin:webview|print"},
        {"main"});
  grant(table,
        {"plugin:os|arch", "plugin:os|exe_extension", "plugin:os|family", "plugin:os|locale", "plugin:os|os_type",
         "plugin:os|platform", "plugin:os|version"},
        {"main", "quick-log"});
  grant(table,
        {"plugin:positioner|move_window_constrained", "plugin:process|exit", "plugin:window|hide",
         "plugin:window|set_size"},
        {"capture", "quick-log", "tray"});
  grant(table,
        {"plugin:store|clear", "plugin:store|delete", "plugin:store|entries", "plugin:store|get",
         "plugin:store|get_store", "plugin:store|has", "plugin:store|keys", "plugin:store|length", "plugin:store|load",
         "plugin:store|reload", "plugin:store|reset", "plugin:store|save", "plugin:store|set", "plugin:store|values",
         "plugin:window|set_theme"},
        kAllWindows);
  return table;
}

fw::Config app_config() {
  fw::Config config;
  config.identifier = kIdentifier;
  config.product_name = kProductName;
  config.version = kVersion;
  config.dev_url = "http://localhost:5173/";
  config.frontend_dist = "../dist";
  config.windows = {main_window(), tray_window()};
  config.csp = content_security_policy();
  config.dev_csp = development_security_policy();
  config.plugins = fw::Json{
      {"deep-link", {{"desktop", {{"schemes", {"quv"}}}}}},
      {"updater",
       {{"endpoints", {service_origin() + "/desktop/update/{{target}}/{{arch}}/{{current_version}}"}},
        // The build's minisign public key; empty in builds that carry none, and then no update is accepted.
        {"pubkey", kUpdaterPubkey},
        {"windows", {{"installMode", "passive"}}}}},
  };
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  return config;
}

fw::PackageInfo package_info() {
  return fw::PackageInfo{kProductName, kVersion, "QUV for Windows and Mac (QUV desktop framework 1).", "quv-desktop"};
}

const fw::AssetTable& embedded_assets() { return quv::generated::quv_assets(); }

std::span<const uint8_t> window_icon_png() {
  // The table keeps the decompressed bytes for the run, so they back a span.
  static const fw::AssetBytes png = quv::generated::quv_icons().get("/128x128.png");
  return png ? std::span<const uint8_t>(*png) : std::span<const uint8_t>();
}

std::optional<fw::Icon> load_default_icon(std::span<const uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> pixels;
  bool read = png.size() > 0 && png_image_begin_read_from_memory(&image, png.data(), png.size()) != 0;
  if (read) {
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  }
  if (!read) {
    std::string reason = png.empty() ? "the icon resource is missing" : image.message;
    png_image_free(&image);
    quv::log::warn("quv_desktop_lib::config",
                   "failed to load the default window icon from the application icon resource: {}", reason);
    return std::nullopt;
  }
  return fw::Icon{image.width, image.height, std::move(pixels)};
}

fw::Context make_context(const fw::AssetTable& assets) {
  fw::Context context;
  context.config = app_config();
  context.package = package_info();
  context.default_icon = load_default_icon(window_icon_png());
  context.assets = &assets;
  context.permissions = permission_table();
  return context;
}

}  // namespace quv::app::config
