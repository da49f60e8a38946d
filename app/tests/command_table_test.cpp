// The whole command table over the routing and the two dispatchers, as a page calls it: which family each name
// belongs to, the framework's texts for missing states, missing and malformed arguments and unknown names, and that
// every window may call every command.
//
// A subsystem that adds its commands to a dispatcher's table turns on its rows below (drop the trailing `false`), gives
// each the arguments that reach its body and what the body then answers without further set-up (ok, err or bin),
// and manages the states its bodies read in CommandTableTest::SetUp.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/commands/events.hpp"
#include "app/commands/route.hpp"
#include "app/notifications/countdown.hpp"
#include "app/platform/fake/fake_audio.hpp"
#include "app/platform/fake/fake_notification_center.hpp"
#include "app/shell/capture.hpp"
#include "app/shell/shortcuts.hpp"
#include "app/tests/commands_fixture.hpp"
#include "app/tests/meeting_fixture.hpp"
#include "app/voice/voice_state.hpp"
#include "framework/core.hpp"
#include "framework/state.hpp"
#include "quv-core/testing/source_dir.hpp"

namespace quv::app::command_table_test {
namespace {

using namespace testing;

enum class Kind { Host, App };

struct Row {
  const char* name;
  Kind kind;
  // The managed state whose absence the page hears about first; nullptr when the command needs none.
  const char* state;
  // Arguments that reach the body, and what the body then answers: {"ok": value} or {"err": rejection}.
  Json reach;
  Json answer;
  // The first required argument, and arguments in which it has a wrong type with the framework's reason.
  const char* key;
  Json malformed;
  const char* reason;
  // False until the subsystem that owns the command's body has added it to the table.
  bool present = true;
};

Json ok(Json value) { return Json{{"ok", std::move(value)}}; }
Json err(Json value) { return Json{{"err", std::move(value)}}; }
// A binary body of that many bytes.
[[maybe_unused]] Json bin(size_t size) { return Json{{"bin", size}}; }
Json ipc(const char* kind, const char* message) {
  return Json{{"code", nullptr}, {"kind", kind}, {"message", message}, {"status", nullptr}};
}
const Json kAny = "any";  // an answer whose content other tests check
const Json kNone = Json::object();
const Json kExpiredNudge = {{"id", "0190f5d2-8b7a-7c3e-9f00-1234567890ab"}, {"rule_key", "N-gap"}, {"title", "T"},
                            {"body", "B"}, {"actions", Json::array()}, {"status", "expired"},
                            {"expires_at", "2026-03-01T08:05:09.042Z"}};

const Json kSignedOut = Json{{"state", "signed_out"}, {"reason", nullptr}};
const Json kWifi = Json{{"name", nullptr}, {"access", "granted"}, {"os", "windows"}};

std::vector<Row> rows() {
  return {
      // Host commands.
      {"app_info", Kind::Host, "host", kNone, ok(kAny), nullptr, {}, nullptr},
      {"session_status", Kind::Host, "host", kNone, ok(kSignedOut), nullptr, {}, nullptr},
      {"sign_in_code", Kind::Host, "host", {{"email", "nobody"}, {"code", "123456"}},
       err(ipc("bad_request", "Enter your email address.")), "email", {{"email", 5}, {"code", "123456"}},
       "invalid type: integer `5`, expected a string"},
      {"sign_in_token", Kind::Host, "host", {{"token", "short"}}, err(ipc("bad_request", "That sign-in link isn't valid.")),
       "token", {{"token", true}}, "invalid type: boolean `true`, expected a string"},
      {"sign_in_google", Kind::Host, "host", kNone, ok(nullptr), nullptr, {}, nullptr},
      {"sign_out", Kind::Host, "host", kNone, ok(kSignedOut), nullptr, {}, nullptr},
      {"api_fetch", Kind::Host, "host", {{"request", {{"method", "HEAD"}, {"url", "https://api.quv.example/v1/me"}}}},
       err(ipc("refused", "This method isn't forwarded.")), "request", {{"request", {{"method", "GET"}}}},
       "missing field `url`"},
      {"open_external", Kind::Host, "host", {{"url", "https://elsewhere.example/"}},
       err(ipc("refused", "QUV opens only its own and its partners' pages.")), "url", {{"url", {1}}},
       "invalid type: sequence, expected a string"},
      {"window_show", Kind::Host, nullptr, {{"window", "main"}}, ok(nullptr), "window", {{"window", "Main"}},
       "unknown variant `Main`, expected one of `main`, `quick_log`, `tray`, `meeting`, `capture`"},
      // Application commands.
      {"tracker_status", Kind::App, "state", kNone, ok(kAny), nullptr, {}, nullptr},
      {"tracking_pause", Kind::App, "state", {{"forMs", 60000}}, ok(kAny), "forMs", {{"forMs", 2.5}},
       "invalid type: floating point `2.5`, expected an integer"},
      {"tracking_resume", Kind::App, "state", kNone, ok(kAny), nullptr, {}, nullptr},
      {"privacy_get", Kind::App, "state", kNone, ok({{"excluded", Json::array()}, {"private", Json::array()}}), nullptr,
       {}, nullptr},
      {"privacy_set", Kind::App, "state", {{"excluded", {"Slack"}}, {"private", Json::array()}},
       ok(kAny), "excluded", {{"excluded", {1}}, {"private", {}}},
       "invalid type: integer `1`, expected a string"},
      {"keywords_set", Kind::App, "state", {{"keywords", {"standup"}}}, ok(nullptr), "keywords",
       {{"keywords", {"a", 2}}}, "invalid type: integer `2`, expected a string"},
      {"places_set", Kind::App, "state", {{"places", Json::array()}, {"on", true}}, ok(nullptr), "places",
       {{"places", 5}, {"on", true}}, "places must be an array"},
      {"wifi_status", Kind::App, "state", kNone, ok(kWifi), nullptr, {}, nullptr},
      {"wifi_allow", Kind::App, "state", kNone, ok(kWifi), nullptr, {}, nullptr},
      {"wifi_open_settings", Kind::App, nullptr, kNone, ok(nullptr), nullptr, {}, nullptr},
      {"recent_events", Kind::App, "state", kNone, ok(Json::array()), "limit", {{"limit", -1}},
       "invalid value: integer `-1`, out of range"},
      {"quick_log_open", Kind::App, nullptr, kNone, ok(nullptr), nullptr, {}, nullptr},
      {"quick_log_shortcut_get", Kind::App, "state", kNone, ok(kAny), nullptr, {}, nullptr},
      {"quick_log_shortcut_set", Kind::App, "state", kNone, ok(kAny), "accelerator", {{"accelerator", 1}},
       "invalid type: integer `1`, expected a string"},
      {"capture_shortcut_get", Kind::App, "state", kNone, ok(kAny), nullptr, {}, nullptr},
      {"capture_shortcut_set", Kind::App, "state", kNone, ok(kAny), "accelerator", {{"accelerator", 1}},
       "invalid type: integer `1`, expected a string"},
      {"capture_take", Kind::App, "state", kNone, ok(kAny), nullptr, {}, nullptr},
      {"capture_this", Kind::App, nullptr, kNone, ok(nullptr), nullptr, {}, nullptr},
      {"capture_place", Kind::App, nullptr, kNone, ok(kAny), nullptr, {}, nullptr},
      {"capture_note", Kind::App, "state", {{"capture_id", "c-1"}}, ok(nullptr), "capture_id",
       {{"capture_id", 1}, {"item_id", "x"}}, "invalid type: integer `1`, expected a string"},
      {"capture_note_take", Kind::App, "state", kNone, ok(kAny), nullptr, {}, nullptr},
      // No microphone here: a start is refused by the device, not by the table.
      {"voice_permission", Kind::App, "voice", kNone, ok("unavailable"), nullptr, {}, nullptr},
      {"voice_start", Kind::App, "voice", {{"onLevel", {{"__channel__", 1}}}}, err("no_microphone"), "onLevel",
       {{"onLevel", 1}}, "invalid type: integer `1`, expected a channel"},
      {"voice_stop", Kind::App, "voice", kNone, err("not_recording"), nullptr, {}, nullptr},
      {"voice_cancel", Kind::App, "voice", kNone, ok({{"reason", "cancelled"}, {"clip", nullptr}}), nullptr, {},
       nullptr},
      {"voice_take", Kind::App, "voice", {{"id", "x"}}, err("no_such_clip"), "id", {{"id", 1}},
       "invalid type: integer `1`, expected a string"},
      {"notifications_permission", Kind::App, "nudges", kNone, ok("authorized"), nullptr, {}, nullptr},
      {"notifications_request_permission", Kind::App, "nudges", kNone, ok(true), nullptr, {}, nullptr},
      {"nudge_show", Kind::App, "nudges", {{"nudge", kExpiredNudge}}, ok(false), "nudge", {{"nudge", 1}},
       "a nudge is not an object"},
      {"nudge_clear", Kind::App, "nudges", {{"nudgeId", "x"}}, ok(nullptr), "nudgeId", {{"nudgeId", 1}},
       "invalid type: integer `1`, expected a string"},
      {"countdown_set", Kind::App, "countdown", {{"countdown", nullptr}}, ok(nullptr), "countdown",
       {{"countdown", {{"key", "k"}}}}, R"(missing key "block_id")"},
      {"accessibility_status", Kind::App, nullptr, kNone, ok(true), nullptr, {}, nullptr},
      {"accessibility_request", Kind::App, nullptr, kNone, ok(true), nullptr, {}, nullptr},
      {"meeting_state", Kind::App, "capture", kNone, ok(kAny), nullptr, {}, nullptr},
      {"meeting_watch_set", Kind::App, "capture", {{"watch", Json::object()}}, ok(kAny), "watch",
       {{"watch", {{"on", "yes"}}}}, "invalid type for `on`, expected a boolean"},
      {"meeting_ignore", Kind::App, "capture", kNone, ok(nullptr), nullptr, {}, nullptr},
      {"meeting_queue", Kind::App, "capture",
       {{"op", {{"kind", "lines"}, {"meeting_id", "0190a5b0-0000-7000-8000-000000000001"}, {"lines", Json::array()}}}},
       err("signed_out"), "op", {{"op", {{"kind", "Lines"}}}},
       "unknown variant `Lines`, expected one of `meeting`, `lines`, `mark`, `note`"},
      {"meeting_switch_on", Kind::App, "capture", {{"live_captions", false}}, err("captions_unavailable"),
       "live_captions", {{"live_captions", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
      {"meeting_window_fit", Kind::App, nullptr, {{"fit", {{"width", 1}, {"height", 1}, {"visible", false}}}},
       ok(nullptr), "fit", {{"fit", {{"width", 1}, {"visible", true}}}}, "missing field `height`"},
  };
}

const std::vector<std::string> kLabels = {"main", "quick-log", "tray", "meeting", "capture", "elsewhere"};
const std::set<std::string> kOptionalKeys = {"forMs", "untilMs", "untilTomorrow", "limit", "path", "countdown",
                                             "accelerator"};

// Answers compared as the page sees them; kAny accepts any value of the right kind.
void expect_answer(const Json& answer, const Json& expected, const std::string& context) {
  if (expected.contains("bin")) {
    EXPECT_EQ(answer.value("t", ""), "bin") << context;
    EXPECT_EQ(fw::detail::base64_decode(answer.value("b", "")).value_or(fw::Bytes{}).size(), expected["bin"]) << context;
  } else if (expected.contains("ok")) {
    const Json value = ok_value(answer);
    if (expected["ok"] != kAny) {
      EXPECT_EQ(value, expected["ok"]) << context;
    }
  } else {
    EXPECT_EQ(error_value(answer), expected["err"]) << context;
  }
}

TEST(CommandTable, NamesAndFamilies) {
  const std::vector<Row> table = rows();
  ASSERT_EQ(table.size(), 48u);
  size_t hosts = 0;
  for (const Row& row : table) {
    EXPECT_EQ(is_host_command(row.name), row.kind == Kind::Host) << row.name;
    hosts += row.kind == Kind::Host;
    bool in_host = false, in_app = false;
    for (const NamedEntry& entry : host_command_table()) in_host |= entry.entry.name == row.name;
    for (const NamedEntry& entry : app_command_table()) in_app |= entry.entry.name == row.name;
    EXPECT_EQ(in_host, row.present && row.kind == Kind::Host) << row.name;
    EXPECT_EQ(in_app, row.present && row.kind == Kind::App) << row.name;
  }
  EXPECT_EQ(hosts, 9u);
  // Nothing in the tables that the list does not name.
  size_t named = 0;
  for (const Row& row : table) named += row.present;
  EXPECT_EQ(host_command_table().size() + app_command_table().size(), named);
}

TEST(CommandTable, WithoutStatesEachCommandNamesTheStateItLacks) {
  CommandsApp app;
  app.start();
  for (const Row& row : rows()) {
    if (!row.present) {
      EXPECT_EQ(error_value(app.call("main", row.name, row.reach)), fw::command_not_found_text(row.name)) << row.name;
      continue;
    }
    if (row.state == nullptr) continue;
    EXPECT_EQ(error_value(app.call("main", row.name, row.reach)), fw::state_not_managed_text(row.state, row.name))
        << row.name;
  }
}

class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.builder.manage_shared(app.make_app_state());
    app.builder.manage_shared(make_ui_host(*app.runtime));
    app.builder.manage_shared(std::make_shared<QuickLogShortcut>())
        .manage_shared(std::make_shared<CaptureShortcut>())
        .manage_shared(std::make_shared<CaptureState>());
    auto no_microphone = std::make_shared<fake::FakeAudioHost>();
    no_microphone->script()->present = false;
    app.builder.manage_shared(std::make_shared<VoiceState>(std::make_shared<std::atomic<bool>>(false),
                                                           mic_backend_new(no_microphone)));
    auto nudges = std::make_shared<NudgesState>(
        std::make_shared<Toasts>(std::make_shared<fake::FakeNotificationCenter>()), DesktopActions{}, nullptr, nullptr,
        nullptr);
    app.builder.manage_shared(nudges);
    app.builder.manage_shared(std::make_shared<CountdownState>(nudges));
    // Meeting capture without its caption thread: switch-on has nobody to answer it.
    app.builder.manage_shared(make_meeting_state().state);
    app.start();
    for (const std::string& label : kLabels) app.window(label);
  }
  CommandsApp app;
};

TEST_F(CommandTableTest, EveryWindowReachesEveryBody) {
  for (const Row& row : rows()) {
    if (!row.present) continue;
    for (const std::string& label : kLabels) {
      expect_answer(app.call(label, row.name, row.reach), row.answer, std::string(row.name) + " from " + label);
    }
  }
}

TEST_F(CommandTableTest, ArgumentsAreReadWithTheFrameworksTexts) {
  for (const Row& row : rows()) {
    if (!row.present || row.key == nullptr) continue;
    // Absent, null, and raw bytes where a value is needed (optional arguments are simply not given then).
    if (!kOptionalKeys.contains(row.key)) {
      Json absent = row.reach;
      absent.erase(row.key);
      EXPECT_EQ(error_value(app.call("main", row.name, absent)),
                fw::invalid_args_text(row.key, row.name, fw::missing_key_text(row.name, row.key)))
          << row.name;
      Json null = row.reach;
      null[row.key] = nullptr;
      EXPECT_EQ(error_value(app.call("main", row.name, null)),
                fw::invalid_args_text(row.key, row.name, fw::missing_key_text(row.name, row.key)))
          << row.name;
      EXPECT_EQ(error_value(app.call("main", row.name, Json::binary({1, 2}))),
                fw::invalid_args_text(row.key, row.name, fw::bytes_payload_text(row.name, row.key)))
          << row.name;
    }
    EXPECT_EQ(error_value(app.call("main", row.name, row.malformed)),
              fw::invalid_args_text(row.key, row.name, row.reason))
        << row.name;
  }
}

TEST_F(CommandTableTest, NamesDifferingInCaseOrOneCharacterAreUnknown) {
  for (const char* name : {"App_info", "tracker_statu", "tracker_status ", "TRACKING_PAUSE", "window-show", ""}) {
    EXPECT_EQ(error_value(app.call("main", name)), fw::command_not_found_text(name)) << name;
  }
  EXPECT_FALSE(is_host_command("Sign_out"));
  EXPECT_FALSE(is_host_command("sign_out "));
}

TEST_F(CommandTableTest, CommandsWithoutArgumentsRunWithARawBytesPayload) {
  expect_answer(app.call("main", "accessibility_status", Json::binary({7})), ok(true), "accessibility_status");
  expect_answer(app.call("tray", "tracker_status", Json::binary({7})), ok(kAny), "tracker_status");
}

TEST_F(CommandTableTest, AppInfoReportsTheCallingWindow) {
  for (const std::string& label : kLabels) {
    const Json info = ok_value(app.call(label, "app_info"));
    const std::string expected = label == "quick-log" ? "quick_log" : label == "elsewhere" ? "main" : label;
    EXPECT_EQ(info["window"], expected);
  }
  const Json info = ok_value(app.call("main", "app_info"));
  EXPECT_EQ(info, (Json{{"version", "1.1.1"},
                        {"os", "linux"},
                        {"base_url", "https://api.quv.example"},
                        {"device", {{"platform", "windows"}, {"name", "Windows PC"}, {"app_version", "1.1.1"}}},
                        {"window", "main"},
                        {"google_sign_in", true}}));
}

// The interface's own tables (the contract fixtures that the fake host reads too) name commands and events of
// these tables, in the same families and to the same windows.
Json fixture(const std::string& name) {
  std::ifstream in(quv::testing::source_dir() / "web/src/host/contract/fixtures" / name);
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::parse(text.str());
  EXPECT_TRUE(value) << name;
  return value ? *value : Json();
}

// The interface's tests and its fake host answer app_info from its fixtures: they name the system this program runs on.
TEST_F(CommandTableTest, TheInterfacesAppInfoExamplesNameThisSystem) {
  const Json info = ok_value(app.call("main", "app_info"));
  const Json answers = fixture("commands.json")["app_info"]["answers"];
  ASSERT_FALSE(answers.empty());
  for (const Json& answer : answers) EXPECT_EQ(answer["os"], info["os"]) << answer.dump();
}

TEST(CommandTable, TheInterfacesContractNamesTheseCommandsAndEvents) {
  std::map<std::string, Kind> kinds;
  for (const Row& row : rows()) kinds[row.name] = row.kind;
  const Json meeting = fixture("meeting.json");
  const Json commands = fixture("commands.json");
  std::set<std::string> named;
  for (const Json* table : {&commands, &meeting["commands"]}) {
    for (const auto& [name, entry] : table->items()) {
      ASSERT_TRUE(kinds.contains(name)) << name;
      EXPECT_EQ(entry.value("group", "") == "host", kinds[name] == Kind::Host) << name;
      named.insert(name);
    }
  }
  std::set<std::string> never_called;
  for (const Row& row : rows()) {
    if (!named.contains(row.name)) never_called.insert(row.name);
  }
  EXPECT_EQ(never_called, (std::set<std::string>{"keywords_set", "recent_events", "quick_log_open", "nudge_show",
                                                 "nudge_clear", "notifications_permission",
                                                 "notifications_request_permission", "accessibility_status",
                                                 "accessibility_request"}));

  std::map<std::string, std::string> addressees;
  for (const InterfaceEvent& event : kInterfaceEvents) {
    std::string& to = addressees[std::string(event.name)];
    to += (to.empty() ? "" : ", ") + std::string(event.label.value_or("every window"));
  }
  std::set<std::string> heard_by_the_interface;
  for (const Json& events : {fixture("events.json"), meeting["events"]}) {
    for (const auto& [name, entry] : events.items()) {
      ASSERT_TRUE(addressees.contains(name)) << name;
      EXPECT_EQ(entry.value("to", ""), addressees[name]) << name;
      heard_by_the_interface.insert(name);
    }
  }
  std::set<std::string> unheard;
  for (const auto& [name, to] : addressees) {
    if (!heard_by_the_interface.contains(name)) unheard.insert(name);
  }
  EXPECT_EQ(unheard, (std::set<std::string>{"upload://status", "nudge://action"}));
}

}  // namespace
}  // namespace quv::app::command_table_test
