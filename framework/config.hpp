// The fixed data the framework starts a program from: identity, windows, policy, permissions and assets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/acl.hpp"
#include "framework/assets.hpp"
#include "framework/types.hpp"

namespace quv::fw {

// One window entry. Sizes are logical pixels; the backend multiplies them by the monitor's scale.
struct WindowConfig {
  std::string label;
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> x;  // no position: the system places the window
  std::optional<double> y;
  bool create = true;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool drag_drop_enabled = true;
  bool no_redirection_bitmap = false;
  bool accept_first_mouse = false;
  bool center = false;
};

// The directives of a content security policy, in the order they are written.
struct ContentSecurityPolicy {
  std::vector<std::pair<std::string, std::string>> directives;
  const std::string* find(std::string_view name) const;
};

// The header value of an HTML answer: the directives, then script-src made of default-src's sources and the hashes.
std::string render_csp(const ContentSecurityPolicy& policy, const std::vector<std::string>& script_hashes);

struct Config {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::string dev_url;        // used only by development builds that ask for it
  std::string frontend_dist;  // where the embedded interface was built from
  std::vector<WindowConfig> windows;
  ContentSecurityPolicy csp;
  ContentSecurityPolicy dev_csp;
  Json plugins = Json::object();  // settings by plugin name
  std::vector<std::string> bundle_icons;

  const WindowConfig* window(std::string_view label) const;
};

struct PackageInfo {
  std::string product_name;
  std::string version;
  std::string description;
  std::string package_name;
};

struct Icon {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Everything a program is built from; settled before the application is built and never changed after.
struct Context {
  Config config;
  PackageInfo package;
  std::optional<Icon> default_icon;  // given to every window that sets none of its own
  const AssetTable* assets = nullptr;
  PermissionTable permissions;
};

}  // namespace quv::fw
