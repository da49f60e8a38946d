// The self-update loop: when it checks, downloads and installs, against a scripted feed signed with a key pair made
// in the test, on a clock the test moves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/config/context.hpp"
#include "app/shell/tray.hpp"
#include "app/shell/updates.hpp"
#include "app/tests/shell_fixture.hpp"
#include "framework/testing/minisign_keys.hpp"
#include "quv-core/encoding/base64.hpp"

namespace quv::app::testing {
namespace {

constexpr int64_t kStart = 1'714'550'400'000;
constexpr int64_t kMinuteMs = 60'000;
const std::string kFeed = "https://service.example/desktop/update/linux/x86_64/1.1.1";
const std::string kPackageFile = "quv-desktop_1.2.0_amd64.deb";
const std::string kPackageUrl = "https://downloads.example/" + kPackageFile;
const std::string kPackage = "the 1.2.0 package";

// ---- when ----

TEST(UpdateSchedule, ChecksAreDueAtStartThenAfterFourHoursOrFifteenMinutesAfterAFailure) {
  using Check = UpdateLoopState::Check;
  const struct {
    Check check;
    int64_t last;
    int64_t now;
    bool due;
  } cases[] = {
      {Check::DueNow, kStart, kStart, true},
      {Check::AfterGood, kStart, kStart + 14'400'000 - 1, false},
      {Check::AfterGood, kStart, kStart + 14'400'000, true},
      {Check::AfterFailure, kStart, kStart + 900'000 - 1, false},
      {Check::AfterFailure, kStart, kStart + 900'000, true},
  };
  for (const auto& c : cases) {
    UpdateLoopState state{kStart, c.check, c.last, std::nullopt};
    EXPECT_EQ(update_check_due(state, c.now), c.due) << static_cast<int>(c.check) << " at " << c.now - c.last;
  }
}

TEST(UpdateSchedule, InstallsByThemselvesSoonAfterStartOrWhenTheUserIsAway) {
  const struct {
    std::optional<int64_t> ready_after_start;
    std::optional<uint64_t> idle;
    bool due;
  } cases[] = {
      {std::nullopt, 10'000'000, false},
      {300'000, std::nullopt, true},  // exactly five minutes after the start still counts as at start
      {300'001, std::nullopt, false},
      {300'001, 599'999, false},
      {300'001, 600'000, true},
      {86'400'000, 3'600'000, true},
  };
  for (const auto& c : cases) {
    UpdateLoopState state{kStart, UpdateLoopState::Check::AfterGood, kStart, std::nullopt};
    if (c.ready_after_start) state.ready_ms = kStart + *c.ready_after_start;
    EXPECT_EQ(update_install_due(state, c.idle), c.due);
  }
}

// ---- the loop's cycles against a scripted feed ----

class ScriptedIdle : public IdleReader {
 public:
  PlatformResult<uint64_t> idle_ms() override {
    std::lock_guard lock(mutex);
    if (!idle) return unexpected(PlatformError::not_implemented());
    return *idle;
  }
  std::mutex mutex;
  std::optional<uint64_t> idle;
};

class UpdateLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto base = shell_directory();
    data_dir = base / "data";
    auto fetch = [this](const std::string& url, uint64_t) -> fw::Result<fw::FetchedAnswer> {
      std::lock_guard lock(mutex);
      ++fetches[url];
      auto found = answers.find(url);
      if (found == answers.end()) return fw::fail("the update server cannot be reached");
      return found->second;
    };
    fw::Builder builder(backend);
    builder.data_dir(data_dir).plugin(std::make_unique<fw::UpdaterPlugin>(fetch, "linux", "x86_64"));
    builder.setup([](const fw::AppHandle& app) {
      app.manage_shared(std::make_shared<PendingUpdate>());
      return build_tray(app);
    });
    fw::Context context = config::make_context(config::embedded_assets());
    context.config.plugins["updater"]["endpoints"] = {"https://service.example/desktop/update/{{target}}/{{arch}}/"
                                                      "{{current_version}}"};
    context.config.plugins["updater"]["pubkey"] = keys.public_key_base64();
    auto built = builder.build(std::move(context));
    ASSERT_TRUE(built) << built.error().message;
    app.emplace(std::move(*built));
    std::promise<void> ready;
    loop = std::thread([this, &ready] {
      app->run([&](const fw::AppHandle&, const fw::RunEvent& event) {
        if (event.kind == fw::RunEventKind::Ready) ready.set_value();
      });
    });
    ready.get_future().wait();
    inputs = UpdateCycleInputs{clock, idle, busy};
    state.start_ms = clock->monotonic_ms();
  }
  void TearDown() override {
    app->handle().exit(0);
    loop.join();
  }

  void offer(const std::string& version, const std::string& signature, const std::string& package = kPackage) {
    std::lock_guard lock(mutex);
    answers[kFeed] = fw::FetchedAnswer{200, fw::Json{{"version", version},
                                                     {"url", kPackageUrl},
                                                     {"signature", base64_encode(signature)}}
                                                .dump()};
    answers[kPackageUrl] = fw::FetchedAnswer{200, package};
  }
  int fetches_of(const std::string& url) {
    std::lock_guard lock(mutex);
    return fetches[url];
  }
  void cycle() { run_update_cycle(app->handle(), state, inputs); }
  void minute() {
    clock->advance_ms(kMinuteMs);
    cycle();
  }
  bool pending() {
    auto held = app->handle().try_state<PendingUpdate>();
    auto guard = held->slot.lock();
    return guard->has_value();
  }
  // The builder was given the data directory itself.
  std::filesystem::path kept() const { return data_dir / "updates" / "quv-desktop_1.2.0_amd64.deb"; }
  std::shared_ptr<fw::headless::HeadlessTray> tray() {
    backend->sync([] {});
    return backend->tray("main");
  }

  fw::testing::MinisignKeys keys;
  std::shared_ptr<fw::headless::HeadlessBackend> backend = std::make_shared<fw::headless::HeadlessBackend>();
  std::optional<fw::App> app;
  std::thread loop;
  std::filesystem::path data_dir;
  std::mutex mutex;
  std::map<std::string, fw::FetchedAnswer> answers;
  std::map<std::string, int> fetches;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart, 0);
  std::shared_ptr<ScriptedIdle> idle = std::make_shared<ScriptedIdle>();
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
  UpdateCycleInputs inputs;
  UpdateLoopState state;
};

TEST_F(UpdateLoopTest, AGoodSignatureAtStartIsOfferedThenKeptInTheNextCycle) {
  log::Capture logs;
  offer("1.2.0", keys.sign_release(kPackage, kPackageFile, "1.2.0"));
  cycle();
  EXPECT_TRUE(pending());
  EXPECT_TRUE(logs.contains(log::Level::Info, "quv_desktop_lib::updates",
                            "update 1.2.0 downloaded (17 bytes), waiting to install"));
  ASSERT_TRUE(tray()->item("update"));
  EXPECT_FALSE(std::filesystem::exists(kept())) << "a cycle that downloads does not also install";

  minute();
  EXPECT_FALSE(pending());
  EXPECT_TRUE(logs.contains(log::Level::Info, "quv_desktop_lib::updates", "installing update 1.2.0"));
  ASSERT_TRUE(std::filesystem::exists(kept()));
  EXPECT_EQ(state.check, UpdateLoopState::Check::AfterGood);
  EXPECT_FALSE(state.ready_ms);
  // The next check comes four hours later.
  minute();
  EXPECT_EQ(fetches_of(kFeed), 1);
}

TEST_F(UpdateLoopTest, ACorruptedPackageIsAFailedCheckRetriedAfterFifteenMinutes) {
  log::Capture logs;
  offer("1.2.0", keys.sign_release(kPackage, kPackageFile, "1.2.0"), "the 1.2.0 package, changed on the way");
  cycle();
  EXPECT_FALSE(pending());
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::updates",
                            "update check failed: the update's signature does not match its bytes"));
  EXPECT_FALSE(tray()->item("update"));
  EXPECT_EQ(state.check, UpdateLoopState::Check::AfterFailure);

  clock->advance_ms(14 * kMinuteMs);
  cycle();
  EXPECT_EQ(fetches_of(kFeed), 1);
  offer("1.2.0", keys.sign_release(kPackage, kPackageFile, "1.2.0"));
  minute();
  EXPECT_EQ(fetches_of(kFeed), 2);
  EXPECT_TRUE(pending());
}

TEST_F(UpdateLoopTest, AnOlderVersionIsUpToDateAndCheckedAgainAfterFourHours) {
  log::Capture logs;
  offer("1.0.0", keys.sign_release(kPackage, kPackageFile, "1.2.0"));
  cycle();
  EXPECT_FALSE(pending());
  EXPECT_TRUE(logs.contains(log::Level::Info, "quv_desktop_lib::updates", "update check: up to date"));
  EXPECT_EQ(fetches_of(kPackageUrl), 0);
  clock->advance_ms(14'400'000 - 1);
  cycle();
  EXPECT_EQ(fetches_of(kFeed), 1);
  minute();
  EXPECT_EQ(fetches_of(kFeed), 2);
}

// The loop's times are on the steady clock: the wall clock set back a day neither holds the next check off nor,
// set on a day, brings it forward.
TEST_F(UpdateLoopTest, ChecksKeepTheirIntervalsWhenTheWallClockIsSetBackOrOn) {
  cycle();  // nothing offered: a failed check
  EXPECT_EQ(fetches_of(kFeed), 1);
  clock->set_now_ms(kStart + 86'400'000);
  cycle();
  EXPECT_EQ(fetches_of(kFeed), 1) << "a day on the wall clock is not fifteen minutes";
  clock->set_now_ms(kStart - 86'400'000);
  clock->advance_ms(15 * kMinuteMs);
  cycle();
  EXPECT_EQ(fetches_of(kFeed), 2) << "fifteen minutes later, whatever the wall clock says";
}

TEST_F(UpdateLoopTest, ALateUpdateWaitsForTheUserToBeAwayAndNeverForARecording) {
  clock->advance_ms(10 * kMinuteMs);
  state.check = UpdateLoopState::Check::AfterFailure;
  state.last_check_ms = clock->monotonic_ms() - 900'000;
  offer("1.2.0", keys.sign_release(kPackage, kPackageFile, "1.2.0"));
  cycle();
  ASSERT_TRUE(pending());
  minute();
  EXPECT_TRUE(pending()) << "no idle time: only the start rule could install, and it is too late for that";
  idle->idle = 599'999;
  minute();
  EXPECT_TRUE(pending());
  idle->idle = 600'000;
  busy->store(true);
  minute();
  EXPECT_TRUE(pending()) << "a voice note is recording";
  busy->store(false);
  minute();
  EXPECT_FALSE(pending());
  EXPECT_TRUE(std::filesystem::exists(kept()));
}

TEST_F(UpdateLoopTest, AFailedInstallKeepsTheUpdateForTheTrayItem) {
  log::Capture logs;
  offer("1.2.0", keys.sign_release(kPackage, kPackageFile, "1.2.0"));
  cycle();
  // A file where the updates directory should be.
  std::filesystem::create_directories(data_dir);
  { std::ofstream(data_dir / "updates") << "in the way"; }
  minute();
  EXPECT_TRUE(pending()) << "held again after the failed install";
  bool warned = false;
  for (const log::Record& record : logs.records()) {
    warned |= record.message.starts_with("update install failed: the updates directory cannot be made: ");
  }
  EXPECT_TRUE(warned);
  EXPECT_FALSE(state.ready_ms) << "the loop does not retry by itself";
  minute();
  EXPECT_TRUE(pending());

  std::filesystem::remove(data_dir / "updates");
  ASSERT_TRUE(tray()->choose("update"));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(kept()); }));
  EXPECT_FALSE(pending());
  EXPECT_EQ(tray()->menu().size(), 8u) << "one update item";
}

TEST(UpdateStart, WithoutAKeyTheLoopSaysWhyOnceAndChecksNothing) {
  log::Capture logs;
  ShellApp shell;
  shell.start();
  size_t lines = 0;
  for (const log::Record& record : logs.records()) {
    lines += record.target == "quv_desktop_lib::updates";
  }
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(logs.contains(log::Level::Warn, "quv_desktop_lib::updates",
                            "updates are off: this build carries no update public key"));
  EXPECT_TRUE(shell.handle().try_state<PendingUpdate>());
}

}  // namespace
}  // namespace quv::app::testing
