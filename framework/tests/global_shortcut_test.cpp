// Accelerator texts and the global-shortcut plugin on the headless backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/plugins/global_shortcut.hpp"
#include "framework/tests/harness.hpp"

namespace quv::fw {
namespace {

using testing::Harness;
using ::testing::ElementsAre;

TEST(Hotkey, ParsesModifiersAndKeyNames) {
  struct Case {
    const char* text;
    const char* x_accelerator;  // empty: refused
  };
  const Case cases[] = {
      {"Alt+Backquote", "<Alt>grave"},
      {"Ctrl+Alt+Backquote", "<Control><Alt>grave"},
      {"CommandOrControl+Shift+K", "<Control><Shift>k"},
      {"super+space", "<Super>space"},
      {"Alt+F12", "<Alt>F12"},
      {"Ctrl+KeyQ", "<Control>q"},
      {"Ctrl+Digit5", "<Control>5"},
      {"Shift+PageDown", "<Shift>Page_Down"},
      {"Q", "q"},
      {"", ""},
      {"Alt+", ""},
      {"Alt+Alt+A", ""},
      {"Hyper+A", ""},
      {"Alt+F25", ""},
      {"Alt+Backquote+A", ""},
      {"Alt+Bückquote", ""},
  };
  for (const Case& item : cases) {
    auto hotkey = parse_hotkey(item.text);
    if (*item.x_accelerator) {
      ASSERT_TRUE(hotkey) << item.text << ": " << hotkey.error().message;
      EXPECT_EQ(hotkey->x_accelerator(), item.x_accelerator) << item.text;
    } else {
      EXPECT_FALSE(hotkey) << item.text;
    }
  }
  EXPECT_EQ(parse_hotkey("Hyper+A").error().message, "unknown modifier `Hyper` in shortcut Hyper+A");
}

TEST(GlobalShortcut, RegistersPressesAndRefusesTakenShortcuts) {
  Harness harness;
  harness.builder.plugin(std::make_unique<GlobalShortcutPlugin>());
  harness.start();
  auto* shortcuts = harness.handle().plugin<GlobalShortcutPlugin>("global-shortcut");
  ASSERT_TRUE(shortcuts);
  std::vector<std::string> presses;
  auto handler = [&](std::string name) {
    return [&presses, name](const AppHandle& app, ShortcutState state) {
      EXPECT_TRUE(app.on_main_thread());
      if (state == ShortcutState::Pressed) presses.push_back(name);
    };
  };
  ASSERT_TRUE(shortcuts->register_shortcut("Alt+Backquote", handler("quick-log")));
  ASSERT_TRUE(shortcuts->register_shortcut("Ctrl+Alt+Backquote", handler("capture")));
  EXPECT_TRUE(harness.backend->press_hotkey("alt+`"));  // the same shortcut written otherwise
  EXPECT_TRUE(harness.backend->press_hotkey("Ctrl+Alt+Backquote"));
  EXPECT_FALSE(harness.backend->press_hotkey("Alt+F1"));
  EXPECT_THAT(presses, ElementsAre("quick-log", "capture"));

  EXPECT_FALSE(shortcuts->register_shortcut("Alt+Backquote", handler("again")));
  harness.backend->take_hotkey("Ctrl+Shift+L");
  auto taken = shortcuts->register_shortcut("Ctrl+Shift+L", handler("taken"));
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "the shortcut is taken by another program");
  EXPECT_EQ(shortcuts->register_shortcut("Alt+Nope", handler("x")).error().message, "unknown key `Nope` in shortcut Alt+Nope");

  EXPECT_TRUE(shortcuts->unregister("Alt+Backquote"));
  EXPECT_FALSE(shortcuts->is_registered("Alt+Backquote"));
  EXPECT_TRUE(shortcuts->is_registered("Ctrl+Alt+Backquote"));
  EXPECT_FALSE(harness.backend->press_hotkey("Alt+Backquote"));
  EXPECT_THAT(harness.backend->registered_hotkeys(), ElementsAre("<Control><Alt>grave"));
}

}  // namespace
}  // namespace quv::fw
