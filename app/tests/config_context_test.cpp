// The application context: configured windows, plugin settings, the policy and the resolved permission tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/config/context.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app::config {
namespace {

using ::testing::HasSubstr;

TEST(PermissionTable, GrantsEachWindowWhatTheInterfaceNeedsAndNoMore) {
  const fw::PermissionTable table = permission_table();
  EXPECT_EQ(table.size(), 122u);
  struct Case {
    const char* command;
    const char* window;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:window|set_size", "tray", true},
      {"plugin:window|set_size", "main", false},
      {"plugin:positioner|move_window_constrained", "tray", true},
      {"plugin:positioner|move_window_constrained", "main", false},
      {"plugin:process|exit", "main", false},
      {"plugin:process|exit", "tray", true},
      {"plugin:process|exit", "quick-log", true},
      {"plugin:process|exit", "capture", true},
      {"plugin:process|exit", "meeting", false},
      {"plugin:autostart|enable", "main", true},
      {"plugin:autostart|enable", "tray", false},
      {"plugin:webview|print", "main", true},
      {"plugin:webview|print", "meeting", false},
      {"plugin:os|platform", "quick-log", true},
      {"plugin:os|platform", "tray", false},
      {"plugin:store|set", "meeting", true},
      {"plugin:window|set_theme", "capture", true},
      {"plugin:window|is_visible", "tray", true},
      {"plugin:event|listen", "meeting", true},
      {"plugin:window|show", "main", false},
      {"plugin:window|close", "tray", false},
      {"plugin:opener|open_url", "main", false},
      {"plugin:updater|check", "main", false},
      {"plugin:store|set", "main-2", false},  // patterns are plain labels
      {"plugin:store|set", "", false},
  };
  for (const Case& item : cases) {
    EXPECT_EQ(table.allowed(item.command, item.window, true), item.allowed) << item.command << " in " << item.window;
  }
  EXPECT_FALSE(table.allowed("plugin:store|set", "main", false));  // no remote page is granted anything
  // Core keys carry two grants.
  EXPECT_EQ(table.entries().at("plugin:window|theme").size(), 2u);
  EXPECT_EQ(table.entries().at("plugin:store|get").size(), 1u);
}

TEST(AppConfig, WindowsIdentityAndPluginSettings) {
  const fw::Config config = app_config();
  EXPECT_EQ(config.identifier, "com.tallowby.quv.desktop");
  ASSERT_EQ(config.windows.size(), 2u);
  const fw::WindowConfig& main = *config.window("main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "QUV");
  EXPECT_TRUE(main.create && main.visible && main.focus && main.decorations && main.resizable);
  EXPECT_EQ(main.width, 1100);
  EXPECT_EQ(*main.min_width, 800);
  const fw::WindowConfig& tray = *config.window("tray");
  EXPECT_FALSE(tray.create || tray.visible || tray.decorations || tray.resizable || tray.focus);
  EXPECT_TRUE(tray.transparent && tray.always_on_top && tray.skip_taskbar && tray.accept_first_mouse);
  EXPECT_EQ(tray.width, 388);
  EXPECT_EQ(tray.height, 480);
  EXPECT_EQ(config.plugins["deep-link"]["desktop"]["schemes"], fw::Json::array({"quv"}));
  std::string endpoint = config.plugins["updater"]["endpoints"][0];
  EXPECT_THAT(endpoint, ::testing::StartsWith("https://"));
  EXPECT_THAT(endpoint, ::testing::EndsWith("/desktop/update/{{target}}/{{arch}}/{{current_version}}"));
  EXPECT_EQ(config.plugins["updater"]["windows"]["installMode"], "passive");
}

TEST(SecurityPolicy, HeaderCarriesTheDirectivesAndEveryScriptHash) {
  const std::vector<std::string> hashes = {"'sha256-AAAA'", "'sha256-BBBB'"};
  std::string header = fw::render_csp(content_security_policy(), hashes);
  EXPECT_EQ(header,
            "default-src 'self' customprotocol: asset:; connect-src 'none'; "
            "img-src 'self' asset: blob: data:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' customprotocol: asset: 'sha256-AAAA' 'sha256-BBBB'");
  EXPECT_THAT(fw::render_csp(development_security_policy(), {}),
              HasSubstr("connect-src http://localhost:5173 ws://localhost:5173;"));
}

TEST(DefaultWindowIcon, IsEmbeddedAndAFailureToLoadItIsLoggedAndSurvived) {
  fw::Context context = make_context(embedded_assets());
  ASSERT_TRUE(context.default_icon.has_value());
  EXPECT_EQ(context.default_icon->width, 128u);
  EXPECT_EQ(context.default_icon->height, 128u);
  EXPECT_EQ(context.default_icon->rgba.size(), 128u * 128u * 4u);
  EXPECT_EQ(context.default_icon->rgba[3], 0u);                             // a clear corner
  EXPECT_EQ(context.default_icon->rgba[(64 * 128 + 10) * 4 + 3], 255u);  // the opaque face

  std::vector<uint8_t> truncated(window_icon_png().begin(), window_icon_png().begin() + 100);
  const std::vector<uint8_t> not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  for (const std::vector<uint8_t>& damaged : {truncated, not_png, std::vector<uint8_t>{}}) {
    quv::log::Capture capture;
    EXPECT_FALSE(load_default_icon(damaged).has_value());
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].level, quv::log::Level::Warn);
    EXPECT_THAT(capture.records()[0].message,
                ::testing::StartsWith("failed to load the default window icon from the application icon resource: "));
  }
}

TEST(EmbeddedAssets, EveryScriptHasOneHashAndEveryEntryDecompresses) {
  const fw::AssetTable& assets = embedded_assets();
  size_t scripts = 0;
  for (const fw::AssetEntry& entry : assets.entries) {
    if (entry.key.ends_with(".js")) ++scripts;
    EXPECT_TRUE(assets.get(entry.key)) << entry.key;
  }
  EXPECT_EQ(assets.script_hashes.size(), scripts);
  for (std::string_view hash : assets.script_hashes) {
    EXPECT_EQ(hash.size(), 53u) << hash;
    EXPECT_TRUE(hash.starts_with("'sha256-")) << hash;
  }
  fw::Context context = make_context(assets);
  EXPECT_EQ(context.assets, &assets);
  EXPECT_EQ(context.permissions.size(), 122u);
  EXPECT_EQ(context.package.package_name, "quv-desktop");
}

}  // namespace
}  // namespace quv::app::config
