// The application core on the headless backend: building, state, hooks, the run loop and exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>

#include "framework/tests/harness.hpp"

namespace quv::fw {
namespace {

using testing::Harness;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RecordingPlugin : public Plugin {
 public:
  RecordingPlugin(std::string name, std::vector<std::string>& log, bool fails = false)
      : name_(std::move(name)), log_(log), fails_(fails) {}
  std::string name() const override { return name_; }
  Result<> initialize(const AppHandle&, const Json& config) override {
    log_.push_back(name_ + (config.is_null() ? "" : ":" + config.dump()));
    if (fails_) return fail("no device");
    return {};
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool fails_;
};

TEST(Builder, InitialisesPluginsInRegistrationOrderWithTheirConfiguration) {
  std::vector<std::string> log;
  Harness harness;
  harness.builder.plugin(std::make_unique<RecordingPlugin>("single-instance", log))
      .plugin(std::make_unique<RecordingPlugin>("deep-link", log))
      .plugin(std::make_unique<RecordingPlugin>("store", log));
  Context context = testing::test_context();
  context.config.plugins = {{"deep-link", {{"desktop", {{"schemes", {"quv"}}}}}}};
  harness.start(std::move(context));
  EXPECT_THAT(log, ElementsAre("single-instance", R"(deep-link:{"desktop":{"schemes":["quv"]}})", "store"));
}

TEST(Builder, AFailingPluginFailsTheBuildAndStopsLaterOnes) {
  std::vector<std::string> log;
  Builder builder(std::make_shared<headless::HeadlessBackend>());
  builder.plugin(std::make_unique<RecordingPlugin>("log", log))
      .plugin(std::make_unique<RecordingPlugin>("store", log, true))
      .plugin(std::make_unique<RecordingPlugin>("os", log));
  auto built = builder.build(testing::test_context());
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "plugin store failed to initialize: no device");
  EXPECT_THAT(log, ElementsAre("log", "store"));
}


TEST(Builder, TellsTheBackendWhereTheWebEngineKeepsItsDataPerUser) {
  auto backend = std::make_shared<headless::HeadlessBackend>();
  Builder builder(backend);
  builder.data_dir("/home/ada/.local/share/quv").cache_dir("/home/ada/.cache/quv");
  ASSERT_TRUE(builder.build(testing::test_context()));
  ASSERT_TRUE(backend->environment());
  EXPECT_EQ(backend->environment()->data_dir, "/home/ada/.local/share/quv/webview");
  EXPECT_EQ(backend->environment()->cache_dir, "/home/ada/.cache/quv/webview");

  // By default both follow the user's XDG folders.
  auto defaults = std::make_shared<headless::HeadlessBackend>();
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  ::setenv("XDG_DATA_HOME", "/home/bo/data", 1);
  ::setenv("XDG_CACHE_HOME", "/home/bo/cache", 1);
  bool built = Builder(defaults).build(testing::test_context()).has_value();
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ASSERT_TRUE(built);
  EXPECT_EQ(defaults->environment()->data_dir, "/home/bo/data/com.example.framework-test/webview");
  EXPECT_EQ(defaults->environment()->cache_dir, "/home/bo/cache/com.example.framework-test/webview");
}

TEST(Builder, GivesTheBackendTheDefaultWindowIcon) {
  auto backend = std::make_shared<headless::HeadlessBackend>();
  Context context = testing::test_context();
  context.default_icon = Icon{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  ASSERT_TRUE(Builder(backend).build(context));
  ASSERT_TRUE(backend->default_icon());
  EXPECT_EQ(backend->default_icon()->rgba, context.default_icon->rgba);

  auto without = std::make_shared<headless::HeadlessBackend>();
  ASSERT_TRUE(Builder(without).build(testing::test_context()));
  EXPECT_FALSE(without->default_icon());
}

struct Shortcut {
  std::mutex mutex;
  std::string accelerator;
};
struct Unmanaged {};

TEST(ManagedState, OneValuePerTypeFromAnyThread) {
  Harness harness;
  harness.builder.manage_shared(std::make_shared<Shortcut>());
  harness.start();
  AppHandle app = harness.handle();
  EXPECT_FALSE(app.manage_shared(std::make_shared<Shortcut>()));  // the first value stays
  auto first = app.try_state<Shortcut>();
  ASSERT_TRUE(first);
  std::vector<std::thread> threads;
  std::atomic<int> same{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (app.try_state<Shortcut>() == first) ++same;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(same, 4);
  EXPECT_EQ(app.try_state<Unmanaged>(), nullptr);
  auto missing = app.state<Unmanaged>("state", "tracking_resume");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "state not managed for field `state` on command `tracking_resume`. You must call `.manage()` before "
            "using this command");
}

TEST(Run, SetupRunsOnceAfterTheConfiguredWindowsExist) {
  Harness harness;
  std::vector<std::string> seen;
  std::thread::id setup_thread;
  harness.builder.setup([&](const AppHandle& app) -> Result<> {
    seen.push_back(app.get_window("main") ? "main" : "no main");
    seen.push_back(app.get_window("tray") ? "tray" : "no tray");
    setup_thread = std::this_thread::get_id();
    return {};
  });
  harness.start();
  EXPECT_THAT(seen, ElementsAre("main", "no tray"));
  EXPECT_EQ(setup_thread, harness.loop.get_id());
  EXPECT_TRUE(harness.window("main")->visible());
  EXPECT_EQ(harness.stop(), 0);
  EXPECT_THAT(harness.run_events, ElementsAre(RunEventKind::Ready, RunEventKind::ExitRequested, RunEventKind::Exit));
}

TEST(Run, AFailedSetupEndsWithCode101AndTheFrameworkText) {
  Harness harness;
  harness.builder.setup([](const AppHandle&) -> Result<> { return fail("outbox: schema too new"); });
  ::testing::internal::CaptureStderr();
  harness.start();
  harness.loop.join();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(harness.exit_code, 101);
  EXPECT_THAT(err, HasSubstr("Failed to setup app: outbox: schema too new"));
  EXPECT_TRUE(harness.run_events.empty());
}

TEST(Run, ExitFromAnyThreadTakesTheOrderlyPathOnce) {
  Harness harness;
  harness.start();
  AppHandle app = harness.handle();
  std::thread([app] { app.exit(3); }).join();
  app.exit(5);  // a second request changes nothing
  harness.loop.join();
  EXPECT_EQ(harness.exit_code, 3);
  EXPECT_THAT(harness.run_events, ElementsAre(RunEventKind::Ready, RunEventKind::ExitRequested, RunEventKind::Exit));
}

TEST(Run, PostedWorkRunsOnTheMainThreadInOrder) {
  Harness harness;
  harness.start();
  AppHandle app = harness.handle();
  std::vector<int> order;
  std::promise<void> done;
  std::thread([&] {
    for (int i = 0; i < 5; ++i) {
      app.post([&, i] {
        EXPECT_TRUE(app.on_main_thread());
        order.push_back(i);
        if (i == 4) done.set_value();
      });
    }
  }).join();
  done.get_future().wait();
  EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4));
  EXPECT_FALSE(app.on_main_thread());
}

}  // namespace
}  // namespace quv::fw
