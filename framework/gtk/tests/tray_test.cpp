// The GTK backend's tray icon as a desktop's tray host sees it (run under Xvfb and a session bus): the item it
// registers with the StatusNotifierWatcher, its tooltip, icon and menu, the clicks the host reports, the menu
// entries the host's menu chooses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "framework/gtk/backend.hpp"
#include "framework/testing/status_notifier_host.hpp"
#include "framework/testing/x_keyboard.hpp"
#include "framework/testing/xembed_tray.hpp"

namespace quv::fw {
namespace {

using testing::StatusNotifierHost;
using ::testing::ElementsAre;

// What the tray tells the core.
class RecordingHost : public TrayHost {
 public:
  void on_menu_item(const std::string& tray_id, const std::string& item_id) override {
    chosen.push_back(tray_id + ":" + item_id);
  }
  void on_icon_event(const TrayIconEvent& event) override { events.push_back(event); }
  std::vector<std::string> chosen;
  std::vector<TrayIconEvent> events;
};

TrayIconSpec spec() {
  TrayIconSpec spec;
  spec.id = "main";
  spec.system_name = "com.example.tray-main";
  spec.tooltip = "QUV";
  // Two pixels, red and half-transparent blue, to follow each byte into the host's ARGB.
  spec.icon = Icon{2, 1, {0xff, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0x80}};
  spec.menu = {MenuItem::item("open", "Open QUV"),
               MenuItem::submenu("pause", "Pause tracking", {MenuItem::item("pause_15m", "15 minutes")}),
               MenuItem::item("resume", "Resume tracking", false),
               MenuItem::separator(),
               MenuItem::item("quit", "Quit QUV")};
  return spec;
}

std::vector<std::string> labels(const std::vector<StatusNotifierHost::MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.type == "separator" ? "---" : entry.label);
  return out;
}

class GtkTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = gtk::GtkBackend::create();
    ASSERT_TRUE(made) << made.error().message;
    backend = *made;
  }
  void TearDown() override {
    tray.reset();
    // What the tray left queued (its bus callbacks) runs before the next test.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // The item of this process, once the host holds it.
  StatusNotifierHost::Item held_item(StatusNotifierHost& host) {
    auto made = backend->create_tray(spec(), recorded);
    EXPECT_TRUE(made) << (made ? "" : made.error().message);
    if (made) tray = std::move(*made);
    auto item = host.wait_for_item(::getpid());
    EXPECT_TRUE(item) << "the item registered with the watcher";
    return item.value_or(StatusNotifierHost::Item{});
  }

  std::shared_ptr<gtk::GtkBackend> backend;
  RecordingHost recorded;
  std::unique_ptr<NativeTray> tray;
};

TEST_F(GtkTrayTest, ATrayHostSeesTheItemWithItsTooltipIconAndMenu) {
  StatusNotifierHost host;
  ASSERT_TRUE(host.ok());
  auto item = held_item(host);
  ASSERT_FALSE(item.bus_name.empty());
  EXPECT_EQ(host.property(item, "Id"), "com.example.tray-main");
  EXPECT_EQ(host.property(item, "Category"), "ApplicationStatus");
  EXPECT_EQ(host.property(item, "Status"), "Active");
  EXPECT_EQ(host.property(item, "Title"), "QUV");
  EXPECT_EQ(host.property(item, "ToolTip"), "QUV");
  EXPECT_EQ(host.property(item, "ItemIsMenu"), "false") << "a left click activates, the menu is the right click's";
  auto icon = host.icon(item);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 2);
  EXPECT_EQ(icon->height, 1);
  EXPECT_THAT(icon->argb, ElementsAre(0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff));

  auto menu = host.menu(item);
  EXPECT_THAT(labels(menu), ElementsAre("Open QUV", "Pause tracking", "Resume tracking", "---", "Quit QUV"));
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_THAT(labels(menu[1].children), ElementsAre("15 minutes"));
  EXPECT_TRUE(menu[0].enabled);
  EXPECT_FALSE(menu[2].enabled);

  // What the program changes later reaches the host.
  host.follow_tooltip(item);
  ASSERT_TRUE(tray->set_tooltip("QUV (paused)"));
  EXPECT_EQ(host.property(item, "ToolTip"), "QUV (paused)");
  EXPECT_EQ(host.property(item, "Title"), "QUV") << "the title names the program; the tooltip says its state";
  EXPECT_TRUE(testing::pump_until([&] { return host.tooltip_signals() == 1; })) << "NewToolTip tells the host";
  ASSERT_TRUE(tray->set_item_enabled("pause", false));
  ASSERT_TRUE(tray->set_item_enabled("resume", true));
  ASSERT_TRUE(tray->insert_item(3, MenuItem::item("update", "Restart to update")));
  menu = host.menu(item);
  EXPECT_THAT(labels(menu),
              ElementsAre("Open QUV", "Pause tracking", "Resume tracking", "Restart to update", "---", "Quit QUV"));
  EXPECT_FALSE(menu[1].enabled);
  EXPECT_TRUE(menu[2].enabled);
  EXPECT_FALSE(tray->set_item_enabled("absent", true));
  EXPECT_FALSE(tray->insert_item(0, MenuItem::item("open", "Open QUV again"))) << "ids stay unique";
}

TEST_F(GtkTrayTest, ClicksOnTheIconReachTheProgramAsAPressAndAReleaseAtThePointClicked) {
  StatusNotifierHost host;
  ASSERT_TRUE(host.ok());
  auto item = held_item(host);
  const struct {
    const char* method;
    MouseButton button;
  } cases[] = {{"Activate", MouseButton::Left}, {"SecondaryActivate", MouseButton::Middle}};
  for (const auto& click : cases) {
    SCOPED_TRACE(click.method);
    recorded.events.clear();
    ASSERT_TRUE(host.click_icon(item, click.method, 1700, 1060));
    ASSERT_TRUE(testing::pump_until([&] { return recorded.events.size() == 2; }));
    for (size_t i = 0; i < 2; ++i) {
      const TrayIconEvent& event = recorded.events[i];
      EXPECT_EQ(event.id, "main");
      EXPECT_EQ(event.kind, TrayEventKind::Click);
      EXPECT_EQ(event.button, click.button);
      EXPECT_EQ(event.released, i == 1) << "the press first, then the release";
      EXPECT_EQ(event.position, (PhysicalPosition{1700, 1060}));
      EXPECT_FALSE(event.rect) << "the host tells the point clicked, not the icon's place";
    }
  }
}

TEST_F(GtkTrayTest, EntriesChosenInTheHostsMenuReachTheProgramOnlyWhenTheyCanBeClicked) {
  StatusNotifierHost host;
  ASSERT_TRUE(host.ok());
  auto item = held_item(host);
  ASSERT_TRUE(tray->set_item_enabled("pause", false));
  for (const char* label : {"Open QUV", "Resume tracking", "15 minutes", "Quit QUV"}) {
    ASSERT_TRUE(host.click(item, label)) << label;
  }
  // Entries are handled in the order chosen: once "Quit QUV" is there, the two between were dropped.
  ASSERT_TRUE(testing::pump_until([&] { return recorded.chosen.size() == 2; }));
  EXPECT_THAT(recorded.chosen, ElementsAre("main:open", "main:quit"));
}

TEST_F(GtkTrayTest, AWatcherThatAppearsLaterHoldsTheItemAndOneThatComesBackHoldsItAgain) {
  auto made = backend->create_tray(spec(), recorded);
  ASSERT_TRUE(made);
  tray = std::move(*made);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    StatusNotifierHost host;
    ASSERT_TRUE(host.ok());
    auto item = host.wait_for_item(::getpid());
    ASSERT_TRUE(item);
    EXPECT_EQ(host.property(*item, "ToolTip"), round == 0 ? "QUV" : "QUV · 1:31 left");
    ASSERT_TRUE(tray->set_tooltip("QUV · 1:31 left"));
  }
}

// The tray icon's folders in the user's runtime folder.
std::set<std::filesystem::path> tray_folders() {
  std::set<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(g_get_user_runtime_dir())) {
    if (entry.path().filename().string().starts_with("quv-tray-")) out.insert(entry.path());
  }
  return out;
}

// A tray's folder is its process's while that runs. A run ended by a kill or by the loss of its display leaves its
// folder behind: the next tray made removes every folder that no running tray holds, and never one that a tray holds.
TEST_F(GtkTrayTest, ATrayRemovesTheFoldersThatEndedRunsLeftAndKeepsTheOnesStillHeld) {
  const std::filesystem::path runtime = g_get_user_runtime_dir();
  for (const auto& folder : tray_folders()) std::filesystem::remove_all(folder);
  // Left behind: one with its icon and one emptied; a folder of another name, which is not a tray's; and one whose
  // tray runs in another process, which holds its lock.
  std::filesystem::create_directories(runtime / "quv-tray-Ab12Cd");
  std::ofstream(runtime / "quv-tray-Ab12Cd" / "quv-tray-main.png") << "png";
  std::filesystem::create_directories(runtime / "quv-tray-Zz9999");
  std::filesystem::create_directories(runtime / "quv-other");
  const std::filesystem::path held = runtime / "quv-tray-Held01";
  std::filesystem::create_directories(held);
  const int held_lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held_lock, 0);
  ASSERT_EQ(::flock(held_lock, LOCK_EX | LOCK_NB), 0);

  auto made = backend->create_tray(spec(), recorded);
  ASSERT_TRUE(made) << made.error().message;
  tray = std::move(*made);
  std::set<std::filesystem::path> now = tray_folders();
  EXPECT_EQ(now.size(), 2u) << ::testing::PrintToString(now);
  EXPECT_TRUE(now.contains(held)) << "its tray still runs";
  now.erase(held);
  ASSERT_FALSE(now.empty());
  EXPECT_TRUE(std::filesystem::exists(*now.begin() / "quv-tray-main.png")) << "the new tray's own folder";
  EXPECT_TRUE(std::filesystem::exists(runtime / "quv-other"));

  tray.reset();
  EXPECT_EQ(tray_folders(), std::set<std::filesystem::path>{held}) << "a tray that goes takes its folder";
  ::close(held_lock);
  std::filesystem::remove_all(held);
  std::filesystem::remove_all(runtime / "quv-other");
}

// Without a watcher the icon docks into the XEmbed system tray, where the user's pointer clicks it and its menu; a
// watcher that appears takes the icon over, and the system tray gets it back when the watcher goes.
TEST_F(GtkTrayTest, WhileNoWatcherHoldsTheItemTheIconIsInTheSystemTrayWithItsClicksPlaceAndMenu) {
  testing::XEmbedTray panel;
  ASSERT_TRUE(panel.ok());
  auto made = backend->create_tray(spec(), recorded);
  ASSERT_TRUE(made);
  tray = std::move(*made);
  auto docked = [&](size_t count) {
    return testing::pump_until([&] {
      panel.process();
      return panel.icons().size() == count;
    });
  };
  ASSERT_TRUE(docked(1)) << "the icon docked into the system tray";
  // Docked and drawn: its place is the one the tray gave it.
  std::optional<Rect> place;
  ASSERT_TRUE(testing::pump_until([&] {
    place = panel.place(panel.icons().front());
    return place && place->size.width == testing::XEmbedTray::kIconSize;
  }));
  const PhysicalPosition centre{place->position.x + place->size.width / 2, place->position.y + place->size.height / 2};

  panel.click(centre, 1);
  ASSERT_TRUE(testing::pump_until([&] { return recorded.events.size() == 2; }));
  for (size_t i = 0; i < 2; ++i) {
    const TrayIconEvent& event = recorded.events[i];
    EXPECT_EQ(event.kind, TrayEventKind::Click);
    EXPECT_EQ(event.button, MouseButton::Left);
    EXPECT_EQ(event.released, i == 1);
    EXPECT_EQ(event.position, centre);
    EXPECT_EQ(event.rect, place) << "the icon's place travels with each click";
  }

  // The right button opens the menu; the keyboard picks its first entry.
  panel.click(centre, 3);
  ASSERT_TRUE(testing::pump_until([&] { return recorded.events.size() == 4; }));
  EXPECT_EQ(recorded.events[3].button, MouseButton::Right);
  ASSERT_TRUE(testing::pump_until([&] {
    GtkWidget* grabbed = gtk_grab_get_current();
    return grabbed != nullptr && GTK_IS_MENU(grabbed);
  })) << "the menu is open";
  testing::XKeyboard keyboard;
  ASSERT_TRUE(keyboard.chord({0xff54}));  // Down
  ASSERT_TRUE(keyboard.chord({0xff0d}));  // Return
  ASSERT_TRUE(testing::pump_until([&] { return !recorded.chosen.empty(); }));
  EXPECT_THAT(recorded.chosen, ElementsAre("main:open"));

  {
    StatusNotifierHost host;
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(host.wait_for_item(::getpid()));
    EXPECT_TRUE(docked(0)) << "the item took the icon's place";
  }
  EXPECT_TRUE(docked(1)) << "back in the system tray once the watcher went";
  tray.reset();  // before the system tray goes
}

}  // namespace
}  // namespace quv::fw
