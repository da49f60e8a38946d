// The set-up sequence and the main window's life, through the program's own builder on the headless backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/commands/sign_in.hpp"
#include "app/commands/ui_host.hpp"
#include "app/commands/windows.hpp"
#include "app/meetings/meeting_store.hpp"
#include "app/notifications/desktop_actions.hpp"
#include "app/notifications/toast.hpp"
#include "app/shell/capture.hpp"
#include "app/shell/quick_log.hpp"
#include "app/shell/shortcuts.hpp"
#include "app/shell/tray.hpp"
#include "app/tests/shell_fixture.hpp"
#include "quv-core/outbox/outbox.hpp"
#include "quv-core/sqlite/sqlite.hpp"

namespace quv::app::testing {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> messages_of(const log::Capture& capture, std::string_view target) {
  std::vector<std::string> out;
  for (const log::Record& record : capture.records()) {
    if (record.target == target) out.push_back(record.message);
  }
  return out;
}

TEST(ShellSetup, StartsWithTheMainWindowTheTrayTheTrackerAndBothShortcuts) {
  log::Capture logs;
  ShellApp shell;
  shell.start();

  auto main = shell.window("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->visible());
  EXPECT_FALSE(shell.window("tray")) << "the tray popup is made only when first shown";
  auto tray = shell.tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->tooltip(), "QUV");
  ASSERT_TRUE(shell.state());
  EXPECT_THAT(shell.backend()->registered_hotkeys(),
              ::testing::UnorderedElementsAre("<Alt>grave", "<Control><Alt>grave"));
  EXPECT_EQ(shortcut_get(shell.handle(), ShortcutKind::QuickLog), (ShortcutStatus{"Alt+Backquote", true}));
  EXPECT_EQ(shortcut_get(shell.handle(), ShortcutKind::Capture), (ShortcutStatus{"Ctrl+Alt+Backquote", true}));
  EXPECT_TRUE(std::filesystem::exists(shell.data_dir() / "outbox.sqlite3"));
  EXPECT_TRUE(std::filesystem::exists(shell.data_dir() / "meetings.sqlite3"));

  auto lines = messages_of(logs, "quv_desktop_lib");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "QUV desktop started");
  EXPECT_EQ(shell.stop(), 0);
}

// The desktop reaches the program by its identifier as well: a launcher brings the main window, a link goes where
// a second start's go, a click on a notification where the notification centre's clicks go. One line at the start
// says whether such a click can start the program, and nothing warns about it.
TEST(ShellSetup, TheDesktopReachesTheProgramByItsNameAndOneLineSaysHowNotificationClicksComeBack) {
  const struct {
    bool starts_program;
    std::string line;
  } cases[] = {
      {false, "a click on a notification reaches the program only while it runs: a fake notification centre"},
      {true, "a click on a notification starts the program when it does not run: a fake notification centre"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    log::Capture logs;
    ShellApp shell({"quv-desktop", "--autostart"});
    shell.notifications->route.starts_program = c.starts_program;
    shell.start();
    ASSERT_TRUE(shell.application->served());
    EXPECT_THAT(messages_of(logs, kToastLogTarget), ElementsAre(c.line));

    auto main = shell.window("main");
    ASSERT_FALSE(main->visible());
    shell.application->activate();
    EXPECT_TRUE(eventually([&] { return main->visible(); })) << "a launcher brings the main window";
    shell.application->open({"quv://auth/verify?token=" + std::string(43, 'a')});
    EXPECT_TRUE(eventually([&] {
      return logs.contains(log::Level::Info, kCommandsUiLogTarget,
                           "a sign-in link came with no Google sign-in waiting; ignored");
    })) << "a link goes to the sign-in links";
    shell.application->click("nid=00000000-0000-7000-8000-000000000001&a=yes");
    EXPECT_TRUE(eventually([&] {
      return logs.contains(log::Level::Info, kToastLogTarget, "test notification: button yes");
    })) << "a click goes to the notifications";
  }
}

TEST(ShellSetup, ShortcutStatesAreEmptyUntilTheSetUpRegistersThem) {
  ShellApp shell;
  // Built but not run: the set-up has not happened.
  auto built = make_builder(shell.backend(), {"quv-desktop"}, std::make_shared<sync::Runtime>())
                   .build(config::make_context(config::embedded_assets()));
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(shortcut_get(built->handle(), ShortcutKind::QuickLog), (ShortcutStatus{"", false}));
  EXPECT_EQ(shortcut_get(built->handle(), ShortcutKind::Capture), (ShortcutStatus{"", false}));
  EXPECT_FALSE(built->handle().try_state<AppState>());
}

TEST(ShellSetup, AQuietStartHidesTheMainWindowOnlyForTheWholeExactArguments) {
  const struct {
    std::vector<std::string> args;
    bool visible;
  } cases[] = {
      {{"quv-desktop"}, true},
      {{"quv-desktop", "--autostart"}, false},
      {{"quv-desktop", "--other", "-ToastActivated"}, false},
      {{"quv-desktop", "--AUTOSTART"}, true},
      {{"quv-desktop", "--autostart=1"}, true},
      {{"quv-desktop", "-toastactivated"}, true},
      {{"quv-desktop", "--autostartx"}, true},
  };
  const fw::Context shipped = config::make_context(config::embedded_assets());
  for (const auto& c : cases) {
    EXPECT_EQ(launched_quietly(c.args), !c.visible) << ::testing::PrintToString(c.args);
    // The window is made hidden, not hidden once the set-up ends: a slow set-up never shows it for a moment.
    fw::Context context = shipped;
    create_main_window_hidden_when_quiet(context, c.args);
    for (size_t i = 0; i < context.config.windows.size(); ++i) {
      const fw::WindowConfig& made = context.config.windows[i];
      const bool expected = made.label == "main" ? c.visible : shipped.config.windows[i].visible;
      EXPECT_EQ(made.visible, expected) << made.label << " " << ::testing::PrintToString(c.args);
    }
  }
  ShellApp quiet({"quv-desktop", "--autostart"});
  quiet.start();
  EXPECT_FALSE(quiet.window("main")->visible());
  EXPECT_TRUE(quiet.tray()) << "the tray and the background parts start as usual";
  EXPECT_TRUE(quiet.state());
}

TEST(ShellSetup, ClosingTheMainWindowHidesItAndTheTrayBringsItBack) {
  ShellApp shell;
  shell.start();
  auto main = shell.window("main");
  main->user_close();
  ASSERT_TRUE(eventually([&] { return !main->visible(); }));
  EXPECT_TRUE(main->alive()) << "a close request on main only hides it";
  main->set_minimized(true);
  ASSERT_TRUE(shell.tray()->choose("open"));
  ASSERT_TRUE(eventually([&] { return main->visible() && main->focused() && !main->minimized(); }));
}

TEST(ShellSetup, OtherWindowsCloseAsUsual) {
  ShellApp shell;
  shell.start();
  shell.set_signed_in(true);
  shell.backend()->sync([&] { open_quick_log_window(shell.handle()); });
  auto quick_log = shell.window("quick-log");
  ASSERT_TRUE(quick_log);
  quick_log->user_close();
  ASSERT_TRUE(eventually([&] { return !shell.window("quick-log"); }));
}

TEST(ShellSetup, ShowingTheMainWindowLogsEachFailedRequestAndStillShows) {
  ShellApp shell;
  shell.start();
  auto main = shell.window("main");
  shell.backend()->sync([&] { (void)shell.handle().get_window("main")->hide(); });
  log::Capture logs;
  main->fail_next("set_focus", "focus refused");
  shell.backend()->sync([&] { show_main_window(shell.handle()); });
  EXPECT_TRUE(main->visible());
  EXPECT_THAT(messages_of(logs, "quv_desktop_lib"), ElementsAre("showing the main window failed: focus refused"));
}

// Another program destroys the main window on the display: whatever opens or shows the main window then makes a
// new one with the program's page, shown and focused, and the one destroyed stays forgotten. Each opener in turn
// finds the window the one before it made destroyed too.
TEST(ShellSetup, AMainWindowDestroyedFromOutsideComesBackNewFromWhateverShowsIt) {
  ShellApp shell;
  shell.start();
  shell.backend()->sync([&] { (void)show_small_window(shell.handle(), WindowKind::Tray); });
  auto popup = shell.window("tray");
  ASSERT_TRUE(popup);
  struct Opener {
    std::string name;
    std::function<void()> open;
    std::optional<std::string> path;  // where the new window's page is sent
  };
  const std::vector<Opener> openers = {
      {"the tray's Open QUV", [&] { ASSERT_TRUE(shell.tray()->choose("open")); }, std::nullopt},
      {"a second start", [&] { shell.backend()->sync([&] { on_second_instance(shell.handle(), {"quv-desktop"}, "/"); }); },
       std::nullopt},
      // From the thread the desktop reports the click on, not the main one.
      {"a notification's click", [&] { framework_desktop_actions(shell.handle()).show_main_window(); }, std::nullopt},
      {"the page's window request", [&] {
         const std::optional<fw::Json> answer =
             popup->call("window_show", {{"window", "main"}, {"path", "/settings/devices"}});
         ASSERT_TRUE(answer);
         EXPECT_EQ((*answer)["t"], "ok") << answer->dump();
       }, "/settings/devices"},
  };
  const std::string page = shell.window("main")->url();
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    auto gone = shell.window("main");
    ASSERT_TRUE(gone);
    gone->destroy_from_outside();
    ASSERT_TRUE(eventually([&] { return !shell.handle().get_window("main"); }));
    log::Capture logs;
    opener.open();
    std::shared_ptr<fw::headless::HeadlessWindow> made;
    ASSERT_TRUE(eventually([&] {
      made = shell.window("main");
      return made && made != gone && made->visible() && made->focused();
    }));
    EXPECT_EQ(made->url(), page);
    EXPECT_FALSE(gone->alive());
    if (opener.path) {
      // Sent before the new page listened: it hears it once it does, as its boot starts listening.
      (void)made->call("plugin:event|listen", {{"event", "navigate"}});
      const std::optional<fw::Json> navigated =
          made->wait_for([](const fw::Json& message) { return message["t"] == "ev" && message["event"] == "navigate"; });
      ASSERT_TRUE(navigated);
      EXPECT_EQ((*navigated)["payload"], (fw::Json{{"path", *opener.path}}));
    }
    EXPECT_THAT(messages_of(logs, "quv_desktop_lib"), ElementsAre("the main window is gone; a new one is made"));
  }
}

TEST(ShellExit, QuitFromTheTrayStoresTheOpenSpanAndEndsWithZero) {
  ShellApp shell;
  shell.start();
  shell.track_as("user-a");
  auto state = shell.state();
  // The tracker has seen the window in front: its span is open.
  ASSERT_TRUE(eventually([&] { return tracker_status_snapshot(*state->tracker_status).focused_app.has_value(); }));
  // A span of no length is not stored, and on a busy machine the quit can come in the millisecond the span opened.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(stored_events(state->outbox, "user-a").empty()) << "the window span is still open";

  ASSERT_TRUE(shell.tray()->choose("quit"));
  EXPECT_EQ(shell.wait_exit(), 0);
  auto events = stored_events(state->outbox, "user-a");
  ASSERT_FALSE(events.empty()) << "the tracker stored its open span before the process ended";
  EXPECT_EQ(event_kind_name(events.back().data), "desktop_window");
  EXPECT_TRUE(state->tracker.is_closed()) << "the tracker thread got Shutdown and ended";
}

TEST(ShellExit, ThePagesExitTakesTheSameOrderlyPath) {
  ShellApp shell;
  shell.start();
  shell.track_as("user-a");
  auto state = shell.state();
  ASSERT_TRUE(eventually([&] { return tracker_status_snapshot(*state->tracker_status).focused_app.has_value(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // as above: the span must have some length
  // The small windows may end the program (the main window's page has no such grant).
  shell.set_signed_in(true);
  shell.backend()->sync([&] { open_quick_log_window(shell.handle()); });
  shell.window("quick-log")->invoke_async("plugin:process|exit", {{"code", 0}});
  EXPECT_EQ(shell.wait_exit(), 0);
  EXPECT_FALSE(stored_events(state->outbox, "user-a").empty());
}

TEST(ShellExit, ExitWithoutTheTrackerDoesNotWait) {
  auto [sender, receiver] = sync::make_channel<TrackerCommand>();
  {
    auto dropped = std::move(receiver);
  }
  // Waiting here would outlast the test's own time limit.
  shutdown_tracker(sender, std::chrono::hours(1));
}

TEST(ShellExit, ATrackerThatNeverAnswersIsWaitedForOnlyUpToTheLimit) {
  auto [sender, receiver] = sync::make_channel<TrackerCommand>();
  shutdown_tracker(sender, std::chrono::milliseconds(20));
  auto queued = receiver.try_recv();
  ASSERT_TRUE(queued);
  EXPECT_TRUE(std::holds_alternative<tracker_command::Shutdown>(*queued));
}

// A file as bytes, to tell that a failed start left it alone.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShellSetupFailure, StoresOfANewerVersionEndTheStartAndStayUntouched) {
  const struct {
    const char* file;
    int64_t version;
    std::string error;
  } cases[] = {
      {"outbox.sqlite3", kOutboxSchemaVersion + 1,
       "Failed to setup app: outbox schema " + std::to_string(kOutboxSchemaVersion + 1) + " is newer than this build's " +
           std::to_string(kOutboxSchemaVersion)},
      {"meetings.sqlite3", kMeetingStoreVersion + 1, "Failed to setup app: "},
  };
  for (const auto& c : cases) {
    log::Capture logs;
    const auto base = shell_directory();
    const auto dir = app_data_dir(base / "data");
    std::filesystem::create_directories(dir);
    {
      auto db = sqlite::Database::open((dir / c.file).string());
      ASSERT_TRUE(db);
      ASSERT_TRUE(db->execute_batch("CREATE TABLE future (x INTEGER)"));
      ASSERT_TRUE(db->set_user_version(c.version));
    }
    const std::string before = contents(dir / c.file);

    ::testing::internal::CaptureStderr();
    ShellApp shell({"quv-desktop"}, base);
    shell.start();
    EXPECT_EQ(shell.wait_exit(), 101) << c.file;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(errors, ::testing::HasSubstr(c.error));
    EXPECT_EQ(contents(dir / c.file), before) << c.file;
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(c.file) + "-wal"))) << c.file;
    EXPECT_FALSE(shell.tray()) << "no tray icon after a failed start";
    EXPECT_THAT(messages_of(logs, "quv_desktop_lib"), ::testing::Not(::testing::Contains("QUV desktop started")));
  }
}

}  // namespace
}  // namespace quv::app::testing
