// Tray icons: the menu as built, choices reaching the handler on the main thread, and changes from other threads
// queued for the main thread without waiting for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "framework/tests/harness.hpp"
#include "framework/tray.hpp"

namespace quv::fw {
namespace {

using testing::Harness;

std::vector<MenuItem> sample_menu() {
  return {MenuItem::item("open", "Open"),
          MenuItem::submenu("pause", "Pause", {MenuItem::item("pause_1h", "1 hour")}),
          MenuItem::item("resume", "Resume", false), MenuItem::separator(), MenuItem::item("quit", "Quit")};
}

TrayIconSpec sample_spec() { return TrayIconSpec{"main", {}, "QUV", Icon{2, 2, std::vector<uint8_t>(16, 255)}, sample_menu()}; }

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.start();
    auto icon = harness.backend->sync_value<Result<TrayIcon>>([&] {
      return create_tray_icon(
          harness.handle(), sample_spec(),
          [this](const AppHandle& app, const std::string& id) {
            std::lock_guard lock(mutex);
            chosen.emplace_back(id, app.on_main_thread());
          },
          {});
    });
    ASSERT_TRUE(icon) << icon.error().message;
    tray = harness.backend->tray("main");
    ASSERT_TRUE(tray);
  }

  std::vector<std::pair<std::string, bool>> choices() {
    harness.backend->sync([] {});
    std::lock_guard lock(mutex);
    return chosen;
  }

  Harness harness;
  std::shared_ptr<headless::HeadlessTray> tray;
  std::mutex mutex;
  std::vector<std::pair<std::string, bool>> chosen;
};

TEST_F(TrayTest, TheMenuIsBuiltAsGivenAndKnownToTheDesktopByTheApplicationsIdentifier) {
  EXPECT_EQ(tray->menu(), sample_menu());
  EXPECT_EQ(tray->tooltip(), "QUV");
  EXPECT_EQ(tray->icon().width, 2u);
  EXPECT_TRUE(tray_by_id(harness.handle(), "main"));
  EXPECT_FALSE(tray_by_id(harness.handle(), "other"));
  auto again = create_tray_icon(harness.handle(), sample_spec(), {}, {});
  ASSERT_FALSE(again) << "one icon per id";
}

TEST_F(TrayTest, ChoicesReachTheHandlerOnTheMainThreadOnlyForEnabledItems) {
  EXPECT_TRUE(tray->choose("open"));
  EXPECT_TRUE(tray->choose("pause_1h"));
  EXPECT_FALSE(tray->choose("resume")) << "a disabled item cannot be clicked";
  EXPECT_FALSE(tray->choose("nothing"));
  auto icon = *tray_by_id(harness.handle(), "main");
  ASSERT_TRUE(icon.set_item_enabled("pause", false));
  harness.backend->sync([] {});
  EXPECT_FALSE(tray->choose("pause_1h")) << "nor an item inside a disabled submenu";
  EXPECT_THAT(choices(), ::testing::ElementsAre(std::pair<std::string, bool>{"open", true},
                                                std::pair<std::string, bool>{"pause_1h", true}));
}

TEST_F(TrayTest, ChangesFromAnotherThreadWaitForNoOneAndAreMadeOnTheMainThread) {
  auto icon = *tray_by_id(harness.handle(), "main");
  // Hold the main thread, as a tray item waiting for the tracker does.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  harness.handle().post([released] { released.wait(); });

  auto changed = std::async(std::launch::async, [&] {
    EXPECT_TRUE(icon.set_tooltip("QUV (paused)"));
    EXPECT_TRUE(icon.set_item_enabled("resume", true));
    EXPECT_TRUE(icon.insert_item(3, MenuItem::item("update", "Restart to update")));
  });
  // The changes return while the main thread is still held; waiting for it here would never end.
  changed.get();
  EXPECT_EQ(tray->tooltip(), "QUV") << "nothing is applied before the main thread gets to it";
  release.set_value();
  harness.backend->sync([] {});

  EXPECT_EQ(tray->tooltip(), "QUV (paused)");
  EXPECT_TRUE(tray->item("resume")->enabled);
  EXPECT_EQ(tray->menu()[3].id, "update");
  EXPECT_TRUE(tray->changes_off_main_thread().empty());
  EXPECT_EQ(tray->change_count(), 3);
}

TEST_F(TrayTest, AFailedChangeOnTheMainThreadIsReported) {
  auto icon = *tray_by_id(harness.handle(), "main");
  tray->fail_next("insert_item", "the menu is gone");
  auto inserted = harness.backend->sync_value<Result<>>([&] { return icon.insert_item(0, MenuItem::item("x", "X")); });
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error().message, "the menu is gone");
  auto unknown = harness.backend->sync_value<Result<>>([&] { return icon.set_item_enabled("nothing", true); });
  EXPECT_FALSE(unknown);
}

}  // namespace
}  // namespace quv::fw
