// The application's fixed configuration: identity, the two configured windows, plugin settings, the content
// security policy, the resolved permission tables and the embedded interface. Built once, before the application.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <cstdint>
#include <optional>
#include <span>

#include "framework/config.hpp"
#include "quv-core/version.hpp"

namespace quv::app::config {

inline constexpr const char* kIdentifier = kApplicationId;
inline constexpr const char* kProductName = "QUV";

fw::Config app_config();
fw::ContentSecurityPolicy content_security_policy();
fw::ContentSecurityPolicy development_security_policy();
fw::PermissionTable permission_table();
fw::PackageInfo package_info();

// The interface built into this program (web/dist at build time; empty when it was not built).
const fw::AssetTable& embedded_assets();

// The program's own icon as embedded (a PNG), from which every window without an icon of its own takes its icon.
std::span<const uint8_t> window_icon_png();

// The default window icon: the PNG's pixels as RGBA. A PNG that cannot be read gives none, after the warning
// "failed to load the default window icon from the application icon resource: <reason>".
std::optional<fw::Icon> load_default_icon(std::span<const uint8_t> png);

// The application context from the embedded assets, with the default window icon. Performs no input or output
// besides reading the embedded icon.
fw::Context make_context(const fw::AssetTable& assets);

}  // namespace quv::app::config
