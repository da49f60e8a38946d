// Commands from a page: routing, the permission check, argument reading, answers, channels and the sender check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/tests/harness.hpp"
#include "quv-core/log/log.hpp"

namespace quv::fw {
namespace {

using testing::error_value;
using testing::Harness;
using testing::ok_value;

struct Kept {
  std::mutex mutex;
  std::optional<Invoke> call;
};

// A handler in the shape of the program's dispatcher: a few commands, each reading its arguments.
bool program_commands(Invoke& call, Kept& kept) {
  if (call.command == "echo") {
    auto value = call.arg<Json>("value");
    if (!value) return call.reject(value.error().message), true;
    call.resolve(*value);
  } else if (call.command == "recent_events") {
    auto limit = call.optional_arg<uint32_t>("limit");
    if (!limit) return call.reject(limit.error().message), true;
    call.resolve(limit->has_value() ? Json(**limit) : Json("default"));
  } else if (call.command == "keywords_set") {
    auto keywords = call.arg<std::vector<std::string>>("keywords");
    if (!keywords) return call.reject(keywords.error().message), true;
    call.resolve(nullptr);
  } else if (call.command == "quick_log_open") {
    call.resolve(nullptr);  // takes no arguments: a bytes payload still runs it
  } else if (call.command == "sign_out") {
    call.reject(Json{{"kind", "signed_out"}, {"message", "You are signed out."}, {"status", nullptr}, {"code", nullptr}});
  } else if (call.command == "tracking_resume") {
    auto state = call.app.state<Kept>("state", call.command);
    if (!state) return call.reject(state.error().message), true;
    call.reject("tracker_unavailable");
  } else if (call.command == "voice_take") {
    call.resolver.resolve_bytes({'R', 'I', 'F', 'F', 0, 255});
  } else if (call.command == "twice") {
    call.resolve(1);
    call.resolve(2);
    call.reject("late");
  } else if (call.command == "later") {
    std::lock_guard lock(kept.mutex);
    kept.call = call;  // answered later from another thread
  } else if (call.command == "dropped") {
    Invoke copy = call;  // taken over, then released without an answer
  } else {
    return false;  // the dispatcher releases the call unanswered
  }
  return true;
}

class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.builder.invoke_handler([this](Invoke& call) { return program_commands(call, kept); });
    harness.start();
    main = harness.window("main");
    ASSERT_TRUE(main);
  }
  std::shared_ptr<headless::HeadlessWindow> open_tray() {
    auto created = harness.handle().create_window(*harness.handle().config().window("tray"));
    EXPECT_TRUE(created) << (created ? "" : created.error().message);
    return harness.window("tray");
  }

  Kept kept;
  Harness harness;
  std::shared_ptr<headless::HeadlessWindow> main;
};

TEST_F(IpcTest, AnswersValuesAndRejectionsAsTheProgramGaveThem) {
  struct Case {
    std::string command;
    Json args;
    std::string kind;
    Json value;
  };
  const Case cases[] = {
      {"echo", {{"value", {{"n", 1}, {"text", "é"}}}}, "ok", {{"n", 1}, {"text", "é"}}},
      {"quick_log_open", {}, "ok", nullptr},
      {"sign_out", {}, "err", {{"kind", "signed_out"}, {"message", "You are signed out."}, {"status", nullptr}, {"code", nullptr}}},
      {"tracking_resume", {}, "err",
       "state not managed for field `state` on command `tracking_resume`. You must call `.manage()` before using this command"},
      {"Echo", {}, "err", "Command Echo not found"},
      {"echo2", {}, "err", "Command echo2 not found"},
      {"twice", {}, "ok", 1},
      {"dropped", {}, "err", "Command dropped ended without an answer"},
  };
  for (const Case& item : cases) {
    auto answer = main->call(item.command, item.args);
    ASSERT_TRUE(answer) << item.command;
    EXPECT_EQ((*answer)["t"], item.kind) << item.command;
    EXPECT_EQ((*answer)["v"], item.value) << item.command;
  }
  // The second and third answers of "twice" never reach the page.
  size_t answers_to_twice = 0;
  for (const Json& message : main->inbox()) answers_to_twice += message.value("v", Json()) == Json(2) || message.value("v", Json()) == "late";
  EXPECT_EQ(answers_to_twice, 0u);
}

TEST_F(IpcTest, ArgumentsAreReadWithTheFrameworkTexts) {
  struct Case {
    std::string command;
    Json args;
    Json expected;  // the answer's value
    std::string kind;
  };
  const Case cases[] = {
      {"recent_events", Json::object(), "default", "ok"},
      {"recent_events", {{"limit", nullptr}}, "default", "ok"},
      {"recent_events", {{"limit", 100000}}, 100000, "ok"},
      {"recent_events", {{"limit", -1}}, "invalid args `limit` for command `recent_events`: invalid value: integer `-1`, out of range", "err"},
      {"recent_events", {{"limit", 2.5}}, "invalid args `limit` for command `recent_events`: invalid type: floating point `2.5`, expected an integer", "err"},
      {"keywords_set", {{"keywords", {"a", 3}}}, "invalid args `keywords` for command `keywords_set`: invalid type: integer `3`, expected a string", "err"},
      {"keywords_set", Json::object(), "invalid args `keywords` for command `keywords_set`: command keywords_set missing required key keywords", "err"},
      {"keywords_set", {{"keywords", nullptr}}, "invalid args `keywords` for command `keywords_set`: command keywords_set missing required key keywords", "err"},
      {"quick_log_open", Json::binary({1, 2, 3}), nullptr, "ok"},
      {"keywords_set", Json::binary({1, 2, 3}), "invalid args `keywords` for command `keywords_set`: command keywords_set expected a value for key keywords but the IPC call used a bytes payload", "err"},
  };
  for (const Case& item : cases) {
    auto answer = main->call(item.command, item.args);
    ASSERT_TRUE(answer) << item.args.dump();
    EXPECT_EQ((*answer)["t"], item.kind) << item.args.dump();
    EXPECT_EQ((*answer)["v"], item.expected) << item.args.dump();
  }
}

TEST_F(IpcTest, BinaryBodiesTravelAsBytes) {
  auto answer = main->call("voice_take", {{"id", "clip"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["t"], "bin");
  EXPECT_EQ((*answer)["b"], "UklGRgD/");
}

TEST_F(IpcTest, AnAnswerFromAnotherThreadReachesThePageOnce) {
  auto pending = std::async(std::launch::async, [&] { return main->call("later"); });
  std::optional<Invoke> call;
  while (!call) {
    std::lock_guard lock(kept.mutex);
    call = kept.call;
  }
  std::thread([&] { call->resolve("done"); }).join();
  EXPECT_EQ(ok_value(pending.get()), "done");
  EXPECT_FALSE(call->resolver.resolve("again"));
}

TEST_F(IpcTest, APageReloadDropsTheAnswersOfTheOldDocument) {
  main->invoke_async("later");
  std::optional<Invoke> call;
  while (!call) {
    std::lock_guard lock(kept.mutex);
    call = kept.call;
  }
  main->reload();
  call->resolve("for the old page");
  // Answers go out in order on the main thread: once the new page's answer is in, the old one would be too.
  EXPECT_EQ(ok_value(main->call("echo", {{"value", "new"}})), "new");
  for (const Json& message : main->inbox()) EXPECT_NE(message.value("v", Json()), "for the old page");
}

TEST_F(IpcTest, PermissionTableDecidesPluginCommandsByWindow) {
  auto tray = open_tray();
  ASSERT_TRUE(tray);
  struct Case {
    std::shared_ptr<headless::HeadlessWindow> window;
    std::string command;
    Json args;
    std::string kind;
    Json value;
  };
  const Case cases[] = {
      {tray, "plugin:window|set_size", {{"value", {{"width", 388}, {"height", 200}}}}, "ok", nullptr},
      {main, "plugin:window|set_size", {{"value", {{"width", 388}, {"height", 200}}}}, "err", "plugin:window|set_size not allowed by ACL"},
      {main, "plugin:window|hide", Json::object(), "err", "plugin:window|hide not allowed by ACL"},
      {tray, "plugin:webview|print", Json::object(), "err", "plugin:webview|print not allowed by ACL"},
      {main, "plugin:webview|print", Json::object(), "ok", nullptr},
      {main, "plugin:store|get", Json::object(), "err", "plugin:store|get not allowed by ACL"},
      {main, "plugin:app|version", Json::object(), "ok", "1.1.1"},
      {tray, "plugin:window|no_such", Json::object(), "err", "Command plugin:window|no_such not found"},
      {main, "plugin:window|set_theme", {{"value", "sepia"}}, "err",
       "invalid args `value` for command `plugin:window|set_theme`: unknown variant `sepia`, expected `light` or `dark`"},
  };
  for (const Case& item : cases) {
    auto answer = item.window->call(item.command, item.args);
    ASSERT_TRUE(answer) << item.command;
    EXPECT_EQ((*answer)["t"], item.kind) << item.window->label() << " " << item.command;
    EXPECT_EQ((*answer)["v"], item.value) << item.window->label() << " " << item.command;
  }
  EXPECT_EQ(tray->inner_size()->height, 200);
  EXPECT_EQ(main->print_count(), 1);
}

TEST_F(IpcTest, MessagesFromFramesOtherOriginsOrWithoutTheKeyAreDropped) {
  Json args{{"value", "x"}};
  std::vector<uint64_t> dropped;
  dropped.push_back(main->invoke_async("echo", args, {false, std::string(kAssetOrigin)}));  // an iframe of ours
  dropped.push_back(main->invoke_async("echo", args, {true, "https://evil.example"}));
  dropped.push_back(main->invoke_async("echo", args, {true, "quv://localhost.evil.example"}));
  main->page_post(Json{{"key", "not-the-key"}, {"id", 900}, {"cmd", "echo"}, {"args", args}});
  main->page_post(Json{{"id", 901}, {"cmd", "echo"}, {"args", args}});
  dropped.push_back(900);
  dropped.push_back(901);
  // Messages are handled in order on the main thread: once this answer is in, the others were handled.
  EXPECT_EQ(ok_value(main->call("echo", args)), "x");
  for (const Json& message : main->inbox()) {
    EXPECT_EQ(std::count(dropped.begin(), dropped.end(), message.value("id", uint64_t{0})), 0) << message.dump();
  }
}

TEST_F(IpcTest, EachWindowChecksItsOwnInvokeKey) {
  auto tray = open_tray();
  EXPECT_EQ(main->invoke_key().size(), 32u);
  EXPECT_NE(main->invoke_key(), tray->invoke_key());
  quv::log::Capture capture;
  // The tray's page cannot pass for the main window's, nor the other way round.
  tray->page_post(Json{{"key", main->invoke_key()}, {"id", 900}, {"cmd", "echo"}, {"args", {{"value", 1}}}});
  main->page_post(Json{{"key", tray->invoke_key()}, {"id", 901}, {"cmd", "echo"}, {"args", {{"value", 1}}}});
  EXPECT_EQ(ok_value(tray->call("echo", {{"value", 2}})), 2);
  EXPECT_EQ(ok_value(main->call("echo", {{"value", 3}})), 3);
  for (const auto& window : {main, tray}) {
    for (const Json& message : window->inbox()) EXPECT_NE(message.value("id", uint64_t{0}), 900u) << message.dump();
    for (const Json& message : window->inbox()) EXPECT_NE(message.value("id", uint64_t{0}), 901u) << message.dump();
  }
  EXPECT_TRUE(capture.contains(quv::log::Level::Warn, "quv_fw",
                               "a command without its window's invoke key was dropped in window tray"));
  EXPECT_TRUE(capture.contains(quv::log::Level::Warn, "quv_fw",
                               "a command without its window's invoke key was dropped in window main"));
}

TEST_F(IpcTest, ChannelsCarryValuesInOrderUntilThePageGoes) {
  main->invoke_async("later", {{"onLevel", {{"__channel__", 7}}}});
  std::optional<Invoke> call;
  while (!call) {
    std::lock_guard lock(kept.mutex);
    call = kept.call;
  }
  auto channel = call->channel("onLevel");
  ASSERT_TRUE(channel) << channel.error().message;
  EXPECT_EQ(channel->id(), 7u);
  std::thread([&] {
    for (int level = -60; level <= -40; level += 10) EXPECT_TRUE(channel->send(level));
  }).join();
  auto last = main->wait_for([](const Json& m) { return m["t"] == "ch" && m["v"] == -40; });
  ASSERT_TRUE(last);
  std::vector<Json> values;
  for (const Json& message : main->inbox()) {
    if (message["t"] == "ch" && message["id"] == 7) values.push_back(message["v"]);
  }
  EXPECT_EQ(values, (std::vector<Json>{-60, -50, -40}));
  main->reload();
  EXPECT_FALSE(channel->send(-30));

  auto not_a_channel = Invoke{*call};
  not_a_channel.payload = Json{{"onLevel", 5}};
  EXPECT_EQ(not_a_channel.channel("onLevel").error().message,
            "invalid args `onLevel` for command `later`: invalid type: integer `5`, expected a channel");
}

}  // namespace
}  // namespace quv::fw
