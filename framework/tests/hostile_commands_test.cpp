// Whatever a page sends, the program carries on: every call is answered, a handler that throws fails only its own
// call (with a log line), and file-system trouble behind a plugin command comes back as that call's failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>

#include "framework/plugins/store.hpp"
#include "framework/plugins/system.hpp"
#include "framework/tests/harness.hpp"
#include "quv-core/log/log.hpp"

namespace quv::fw {
namespace {

using testing::error_value;
using testing::Harness;
using testing::ok_value;
using ::testing::HasSubstr;

// Every framework and plugin command the page can reach, granted to "main". Process exit is left out: its valid
// arguments end the program by design, and it is tried with bad ones below.
const std::vector<std::string> kCommands = {
    "plugin:store|load", "plugin:store|get_store", "plugin:store|get", "plugin:store|set", "plugin:store|delete",
    "plugin:store|has", "plugin:store|clear", "plugin:store|reset", "plugin:store|keys", "plugin:store|values",
    "plugin:store|entries", "plugin:store|length", "plugin:store|reload", "plugin:store|save",
    "plugin:os|platform", "plugin:os|arch", "plugin:os|version", "plugin:os|locale",
    "plugin:autostart|enable", "plugin:autostart|disable", "plugin:autostart|is_enabled",
    "plugin:positioner|move_window_constrained",
    "plugin:window|hide", "plugin:window|set_size", "plugin:window|set_theme", "plugin:window|is_visible",
    "plugin:window|theme", "plugin:window|inner_size", "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:webview|print", "plugin:webview|get_all_webviews", "plugin:app|version",
    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
    "plugin:throwing|any", "plugin:nothing|here", "plugin:store|", "plugin:", "echo", "throws", "throws_other",
};

// Values a hostile or broken page might put in any argument.
std::vector<Json> hostile_values() {
  Json deep = Json::array();
  for (int i = 0; i < 100; ++i) deep = Json::array({deep});
  return {nullptr, -1, 1.5, 1e300, Json(uint64_t{18446744073709551615ULL}), Json(int64_t{-9223372036854775807LL - 1}),
          "", std::string(251, 'a') + ".json", std::string(4096, '/'), "../../etc/passwd", std::string("nul\0.json", 9),
          "\xe2\x80\xae.json", Json::object(), Json::array(), deep, true};
}

class ThrowingPlugin : public Plugin {
 public:
  std::string name() const override { return "throwing"; }
  bool on_invoke(const std::string&, Invoke&) override { throw std::out_of_range("plugin table index 9"); }
};

class HostileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("fw-hostile-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    Context context = testing::test_context();
    for (const std::string& command : kCommands) {
      if (command.rfind("plugin:", 0) == 0) context.permissions.allow(command, Grant{{"main"}, {}, true});
    }
    context.permissions.allow("plugin:process|exit", Grant{{"main"}, {}, true});
    harness.builder.data_dir(dir / "data").config_dir(dir / "config").executable_path("/opt/quv/quv-desktop");
    harness.builder.plugin(std::make_unique<StorePlugin>())
        .plugin(os_plugin())
        .plugin(process_plugin())
        .plugin(std::make_unique<AutostartPlugin>(std::vector<std::string>{"--autostart"}))
        .plugin(std::make_unique<PositionerPlugin>())
        .plugin(std::make_unique<ThrowingPlugin>())
        .invoke_handler([](Invoke& call) {
          if (call.command == "echo") {
            call.resolve(call.arg<Json>("value").value_or(Json("missing")));
          } else if (call.command == "throws") {
            throw std::runtime_error("keywords table is damaged");
          } else if (call.command == "throws_other") {
            throw 42;
          } else {
            return false;
          }
          return true;
        });
    harness.start(std::move(context));
    main = harness.window("main");
    ASSERT_TRUE(main);
  }
  void TearDown() override {
    harness.stop();
    std::filesystem::remove_all(dir);
  }

  // Waited for as long as a loaded machine needs after a page has sent megabytes.
  bool still_answers() {
    auto answer = main->call("plugin:app|version", Json::object(), std::chrono::seconds(60));
    return answer && (*answer)["t"] == "ok";
  }

  std::filesystem::path dir;
  Harness harness;
  std::shared_ptr<headless::HeadlessWindow> main;
};

TEST_F(HostileCommandsTest, EveryCallIsAnsweredAndTheProgramCarriesOn) {
  std::vector<Json> payloads = {Json::array(), "text", 7, true, Json::binary({1, 2, 3})};
  for (const Json& value : hostile_values()) {
    payloads.push_back(Json{{"path", value}, {"rid", value}, {"key", value}, {"value", value}, {"position", value},
                            {"event", value}, {"target", value}, {"eventId", value}, {"payload", value}});
  }
  for (const std::string& command : kCommands) {
    for (const Json& args : payloads) {
      auto answer = main->call(command, args);
      ASSERT_TRUE(answer.has_value()) << command << " " << args.dump().substr(0, 200) << " was never answered";
      EXPECT_TRUE((*answer)["t"] == "ok" || (*answer)["t"] == "err") << answer->dump();
    }
  }
  for (const Json& code : {Json("0"), Json(1.5), Json(1e12), Json::array(), Json::object()}) {
    EXPECT_THAT(error_value(main->call("plugin:process|exit", {{"code", code}})).get<std::string>(),
                HasSubstr("invalid args `code`"));
  }
  EXPECT_TRUE(still_answers());
  EXPECT_EQ(harness.backend->running(), true);
}

// A message that cannot be read is still answered when its key and id can be made out, so the page's promise
// settles; one over the bound is refused without being parsed at all.
TEST_F(HostileCommandsTest, AMessageTooDeepOrTooLargeToReadIsRefusedWithALogLine) {
  quv::log::Capture capture;
  Json deep = Json::array();
  for (int i = 0; i < 1000; ++i) deep = Json::array({deep});
  const std::string huge(kMaxPageMessageBytes, 'x');
  const struct {
    const char* what;
    Json args;
    const char* reason;
  } cases[] = {
      {"nested 1,000 deep", {{"value", deep}}, "nesting is deeper than 128 levels"},
      {"over the bound", {{"value", huge}}, "over 16777216 bytes"},
  };
  for (const auto& c : cases) {
    // Writing and reading 16 MiB takes seconds on a loaded machine.
    const std::string refusal = error_value(main->call("echo", c.args, std::chrono::seconds(60))).get<std::string>();
    EXPECT_THAT(refusal, ::testing::StartsWith("Command echo refused: its message cannot be read (")) << c.what;
    EXPECT_THAT(refusal, HasSubstr(c.reason)) << c.what;
  }
  bool logged = false;
  for (const quv::log::Record& record : capture.records()) {
    logged |= record.message.rfind("command echo in window main was refused: its message cannot be read", 0) == 0;
  }
  EXPECT_TRUE(logged);

  // Without the window's key the message is no call of this page: dropped unanswered, as any message without it.
  Json forged{{"key", "0123"}, {"id", 900}, {"cmd", "echo"}, {"args", {{"value", huge}}}};
  main->page_post(forged);
  EXPECT_FALSE(main->wait_for([](const Json& m) { return m.value("id", 0) == 900; }, std::chrono::milliseconds(300)));
  EXPECT_TRUE(still_answers());
}

TEST_F(HostileCommandsTest, AThrowingHandlerFailsItsOwnCallWithALogLine) {
  quv::log::Capture capture;
  EXPECT_EQ(error_value(main->call("throws")), "Command throws failed: keywords table is damaged");
  EXPECT_EQ(error_value(main->call("throws_other")), "Command throws_other failed: an unknown error was thrown");
  EXPECT_EQ(error_value(main->call("plugin:throwing|any")), "Command plugin:throwing|any failed: plugin table index 9");
  EXPECT_TRUE(capture.contains(quv::log::Level::Error, "quv_fw",
                               "command throws failed in window main: keywords table is damaged"));
  EXPECT_TRUE(capture.contains(quv::log::Level::Error, "quv_fw",
                               "command plugin:throwing|any failed in window main: plugin table index 9"));
  EXPECT_EQ(ok_value(main->call("echo", {{"value", 3}})), 3);
}

TEST_F(HostileCommandsTest, StoreNamesUpToTheLimitSaveAndLongerOnesAreRefused) {
  const std::string longest = std::string(kMaxStoreNameBytes - 5, 'n') + ".json";
  Json rid = ok_value(main->call("plugin:store|load", {{"path", longest}}));
  ok_value(main->call("plugin:store|set", {{"rid", rid}, {"key", "k"}, {"value", 1}}));
  ok_value(main->call("plugin:store|save", {{"rid", rid}}));
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / longest));
  for (size_t length : {kMaxStoreNameBytes + 1, size_t{251}, size_t{256}, size_t{5000}}) {
    EXPECT_EQ(error_value(main->call("plugin:store|load", {{"path", std::string(length - 5, 'n') + ".json"}})),
              "invalid store path")
        << length;
  }
}

TEST_F(HostileCommandsTest, FileSystemTroubleFailsTheCallAlone) {
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "config");
  // A store file and the autostart folder that are links to themselves: every look at them fails with ELOOP.
  std::filesystem::create_symlink("loop.json", dir / "data" / "loop.json");
  std::filesystem::create_symlink("autostart", dir / "config" / "autostart");
  std::filesystem::create_directories(dir / "data" / "folder.json");

  EXPECT_THAT(error_value(main->call("plugin:store|load", {{"path", "loop.json"}})).get<std::string>(),
              HasSubstr("failed to load store loop.json: Too many levels of symbolic links"));
  EXPECT_THAT(error_value(main->call("plugin:store|load", {{"path", "folder.json"}})).get<std::string>(),
              HasSubstr("failed to load store folder.json: Is a directory"));
  EXPECT_THAT(error_value(main->call("plugin:autostart|is_enabled")).get<std::string>(),
              HasSubstr("failed to read the autostart entry"));
  EXPECT_THAT(error_value(main->call("plugin:autostart|enable")).get<std::string>(),
              HasSubstr("failed to enable autostart"));
  EXPECT_TRUE(still_answers());
}

}  // namespace
}  // namespace quv::fw
