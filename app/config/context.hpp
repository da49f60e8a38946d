// The application's fixed configuration: identity, the two configured windows, plugin settings, the content
// security policy, the resolved permission tables and the embedded interface. Built once, before the application.
#pragma once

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

// The application context from the embedded assets. Performs no input or output.
fw::Context make_context(const fw::AssetTable& assets);

}  // namespace quv::app::config
