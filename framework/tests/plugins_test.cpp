// The page-facing plugins on the headless backend: store, process exit, autostart, positioner and OS facts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/plugins/store.hpp"
#include "framework/plugins/system.hpp"
#include "framework/tests/harness.hpp"

namespace quv::fw::plugins_test {
namespace {

using testing::error_value;
using testing::Harness;
using testing::ok_value;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Context plugin_context() {
  Context context = testing::test_context();
  const std::vector<std::string> all = {"capture", "main", "meeting", "quick-log", "tray"};
  for (const char* command : {"load", "get_store", "get", "set", "delete", "has", "clear", "reset", "keys", "values",
                              "entries", "length", "reload", "save"}) {
    context.permissions.allow(std::string("plugin:store|") + command, Grant{all, {}, true});
  }
  for (const char* command : {"plugin:process|exit", "plugin:positioner|move_window_constrained"}) {
    context.permissions.allow(command, Grant{{"capture", "quick-log", "tray"}, {}, true});
  }
  for (const char* command : {"plugin:autostart|enable", "plugin:autostart|disable", "plugin:autostart|is_enabled"}) {
    context.permissions.allow(command, Grant{{"main"}, {}, true});
  }
  for (const char* command : {"plugin:os|platform", "plugin:os|family", "plugin:os|exe_extension", "plugin:os|locale"}) {
    context.permissions.allow(command, Grant{{"main", "quick-log"}, {}, true});
  }
  return context;
}

class PluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / ("fw-plugins-" + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    harness.builder.data_dir(dir / "data").config_dir(dir / "config").executable_path("/opt/QUV Desktop/quv-desktop");
    harness.builder.plugin(std::make_unique<StorePlugin>())
        .plugin(os_plugin())
        .plugin(process_plugin())
        .plugin(std::make_unique<AutostartPlugin>(std::vector<std::string>{"--autostart"}))
        .plugin(std::make_unique<PositionerPlugin>());
    harness.start(plugin_context());
    main = harness.window("main");
    ASSERT_TRUE(harness.handle().create_window(*harness.handle().config().window("tray")));
    tray = harness.window("tray");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  Harness harness;
  std::shared_ptr<headless::HeadlessWindow> main, tray;
};

TEST_F(PluginsTest, StoreIsSharedByWindowsAndAnnouncesChangesToAll) {
  Json rid = ok_value(main->call("plugin:store|load", {{"path", "ui-prefs.json"}}));
  EXPECT_EQ(ok_value(tray->call("plugin:store|load", {{"path", "ui-prefs.json"}})), rid);
  EXPECT_EQ(ok_value(tray->call("plugin:store|get_store", {{"path", "other.json"}})), nullptr);
  ok_value(tray->call("plugin:event|listen", {{"event", "store://change"}}));

  ok_value(main->call("plugin:store|set", {{"rid", rid}, {"key", "theme"}, {"value", "dark"}}));
  EXPECT_EQ(ok_value(tray->call("plugin:store|get", {{"rid", rid}, {"key", "theme"}})), Json::array({"dark", true}));
  EXPECT_EQ(ok_value(tray->call("plugin:store|get", {{"rid", rid}, {"key", "absent"}})), Json::array({nullptr, false}));
  EXPECT_EQ(ok_value(main->call("plugin:store|delete", {{"rid", rid}, {"key", "theme"}})), true);
  EXPECT_EQ(ok_value(main->call("plugin:store|delete", {{"rid", rid}, {"key", "theme"}})), false);

  harness.backend->sync([] {});
  std::vector<Json> changes;
  for (const Json& message : tray->inbox()) {
    if (message["t"] == "ev") changes.push_back(message["payload"]);
  }
  EXPECT_THAT(changes, ElementsAre(Json{{"rid", rid}, {"path", "ui-prefs.json"}, {"key", "theme"}, {"value", "dark"}, {"exists", true}},
                                   Json{{"rid", rid}, {"path", "ui-prefs.json"}, {"key", "theme"}, {"value", nullptr}, {"exists", false}}));
}

TEST_F(PluginsTest, StoreSavesAtomicallyAndReloads) {
  Json rid = ok_value(main->call("plugin:store|load", {{"path", "ui-prefs.json"}}));
  ok_value(main->call("plugin:store|set", {{"rid", rid}, {"key", "b"}, {"value", 2}}));
  ok_value(main->call("plugin:store|set", {{"rid", rid}, {"key", "a"}, {"value", {{"x", true}}}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "ui-prefs.json"));  // nothing is written before save
  ok_value(main->call("plugin:store|save", {{"rid", rid}}));
  EXPECT_EQ(Json::parse(read(dir / "data" / "ui-prefs.json")), (Json{{"a", {{"x", true}}}, {"b", 2}}));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "data")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left behind

  std::ofstream(dir / "data" / "ui-prefs.json") << R"({"c": 3})";
  ok_value(main->call("plugin:store|reload", {{"rid", rid}}));
  EXPECT_EQ(ok_value(main->call("plugin:store|keys", {{"rid", rid}})), Json::array({"c"}));
  EXPECT_EQ(ok_value(main->call("plugin:store|length", {{"rid", rid}})), 1);
  EXPECT_EQ(ok_value(main->call("plugin:store|entries", {{"rid", rid}})), Json::array({Json::array({"c", 3})}));

  std::ofstream(dir / "data" / "ui-prefs.json") << R"({"c": 3, "c": 4})";
  EXPECT_THAT(error_value(main->call("plugin:store|reload", {{"rid", rid}})).get<std::string>(),
              HasSubstr("failed to load store ui-prefs.json"));
  EXPECT_EQ(ok_value(main->call("plugin:store|values", {{"rid", rid}})), Json::array({3}));  // the store kept its data
}

TEST_F(PluginsTest, StoreRefusesPathsOutsideItsDirectoryAndUnknownHandles) {
  std::ofstream(dir / "damaged.json") << "{";
  for (const char* path : {"../damaged.json", "/etc/passwd", "sub/x.json", ".json", "prefs.txt", ""}) {
    EXPECT_EQ(error_value(main->call("plugin:store|load", {{"path", path}})), "invalid store path") << path;
  }
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "data" / "damaged.json") << "{";
  EXPECT_THAT(error_value(main->call("plugin:store|load", {{"path", "damaged.json"}})).get<std::string>(),
              HasSubstr("failed to load store damaged.json"));
  EXPECT_EQ(read(dir / "data" / "damaged.json"), "{");
  EXPECT_EQ(error_value(main->call("plugin:store|get", {{"rid", 99}, {"key", "k"}})), "store not found");
}

TEST_F(PluginsTest, ProcessExitTakesTheOrderlyExit) {
  EXPECT_EQ(error_value(main->call("plugin:process|exit", {{"code", 0}})), "plugin:process|exit not allowed by ACL");
  EXPECT_EQ(ok_value(tray->call("plugin:process|exit", {{"code", 0}})), nullptr);
  harness.loop.join();
  EXPECT_EQ(harness.exit_code, 0);
  EXPECT_THAT(harness.run_events, ElementsAre(RunEventKind::Ready, RunEventKind::ExitRequested, RunEventKind::Exit));
}

TEST_F(PluginsTest, AutostartWritesAnXdgEntryWithTheLaunchArgument) {
  EXPECT_EQ(ok_value(main->call("plugin:autostart|is_enabled")), false);
  EXPECT_EQ(error_value(tray->call("plugin:autostart|enable")), "plugin:autostart|enable not allowed by ACL");
  EXPECT_EQ(ok_value(main->call("plugin:autostart|enable")), nullptr);
  EXPECT_EQ(ok_value(main->call("plugin:autostart|is_enabled")), true);
  std::string entry = read(dir / "config" / "autostart" / "com.example.framework-test.desktop");
  EXPECT_THAT(entry, HasSubstr("[Desktop Entry]\nType=Application\n"));
  EXPECT_THAT(entry, HasSubstr("\nExec=\"/opt/QUV Desktop/quv-desktop\" --autostart\n"));
  EXPECT_EQ(ok_value(main->call("plugin:autostart|disable")), nullptr);
  EXPECT_EQ(ok_value(main->call("plugin:autostart|is_enabled")), false);
}

TEST(DesktopExec, QuotesWhatTheEntryFormatReserves) {
  EXPECT_EQ(desktop_exec_quote("/usr/bin/quv"), "/usr/bin/quv");
  EXPECT_EQ(desktop_exec_quote("/a b/quv"), "\"/a b/quv\"");
  EXPECT_EQ(desktop_exec_quote("/a$b\"c`d\\e"), "\"/a\\$b\\\"c\\`d\\\\e\"");
  EXPECT_EQ(desktop_exec_quote("50%"), "\"50%%\"");
}

TEST_F(PluginsTest, PositionerPlacesTheTrayPopupByTheIconInsideTheWorkArea) {
  EXPECT_EQ(error_value(tray->call("plugin:positioner|move_window_constrained", {{"position", 13}})), "tray position unknown");
  harness.handle().plugin<PositionerPlugin>("positioner")->set_tray_rect(Rect{{1800, 1044}, {24, 24}});
  EXPECT_EQ(ok_value(tray->call("plugin:positioner|move_window_constrained", {{"position", 13}})), nullptr);
  // 388 × 480 centred on the icon would reach x = 2006 and overlap the panel; it is held inside the work area.
  EXPECT_EQ(*tray->outer_position(), (PhysicalPosition{1920 - 388, 1040 - 480}));
  EXPECT_EQ(error_value(main->call("plugin:positioner|move_window_constrained", {{"position", 13}})),
            "plugin:positioner|move_window_constrained not allowed by ACL");
  EXPECT_THAT(error_value(tray->call("plugin:positioner|move_window_constrained", {{"position", 15}})).get<std::string>(),
              HasSubstr("unknown position 15"));
}

TEST(Placement, PositionsAgainstTheAreaAndTheTray) {
  const Rect area{{100, 0}, {1000, 800}};
  const PhysicalSize size{200, 100};
  const Rect icon{{500, 770}, {20, 30}};
  struct Case {
    Position position;
    PhysicalPosition expected;
  };
  const Case cases[] = {
      {Position::TopLeft, {100, 0}},       {Position::TopRight, {900, 0}},       {Position::BottomLeft, {100, 700}},
      {Position::BottomRight, {900, 700}}, {Position::TopCenter, {500, 0}},      {Position::BottomCenter, {500, 700}},
      {Position::LeftCenter, {100, 350}},  {Position::RightCenter, {900, 350}},  {Position::Center, {500, 350}},
      {Position::TrayCenter, {410, 670}},  {Position::TrayLeft, {300, 670}},     {Position::TrayRight, {520, 670}},
      {Position::TrayBottomCenter, {410, 700}},  // below the icon would leave the area: held at its bottom
  };
  for (const Case& item : cases) {
    EXPECT_EQ(place_window(item.position, size, area, icon), item.expected) << static_cast<int>(item.position);
  }
}

TEST_F(PluginsTest, OsFactsForTheGrantedWindows) {
  EXPECT_EQ(ok_value(main->call("plugin:os|platform")), "linux");
  EXPECT_EQ(ok_value(main->call("plugin:os|family")), "unix");
  EXPECT_EQ(ok_value(main->call("plugin:os|exe_extension")), "");
  EXPECT_EQ(error_value(tray->call("plugin:os|platform")), "plugin:os|platform not allowed by ACL");
}

}  // namespace
}  // namespace quv::fw::plugins_test
