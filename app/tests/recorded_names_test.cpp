// The applications a Debian desktop's programs are recorded as, from the image a window's or a microphone user's
// process runs to the window and call spans of a tick.
#include <gtest/gtest.h>

#include "app/platform/desktop.hpp"
#include "app/platform/fake/fake_desktop.hpp"
#include "app/platform/fake/fake_media.hpp"
#include "app/platform/fake/fake_process.hpp"
#include "app/platform/media.hpp"
#include "quv-core/os/tracker_tick.hpp"
#include "quv-core/testing/fake_sources.hpp"

namespace quv::app::recorded_names_test {
namespace {

constexpr int64_t T0 = 1'700'000'000'000;
constexpr uint32_t kOwnProcess = 7;
constexpr uint32_t kProgram = 40;

struct Recorded {
  std::optional<DesktopWindowData> window;
  std::optional<DesktopCallData> call;
};

// One tick of a tracker whose window and media sources read a desktop where the program in front, with the title
// given, holds the microphone.
Recorded record(std::string_view image, std::string_view title, const PrivacyRules& privacy = {}) {
  auto desktop = std::make_shared<fake::FakeDesktop>();
  auto processes = std::make_shared<fake::FakeProcessInfo>();
  fake::FakeMediaDevices devices;
  processes->own_id = kOwnProcess;
  processes->paths = {{kProgram, std::string(image)}};
  const std::string file_name(image.substr(image.rfind('/') + 1));
  processes->rows = std::vector<ProcessRow>{{kOwnProcess, 1, "quv-desktop"}, {kProgram, 1, file_name}};
  desktop->add_window(1, {.process_id = kProgram, .text = std::string(title)});
  desktop->foreground = 1;
  devices.capture_ids = std::vector<uint32_t>{kProgram};

  TrackerSources sources{std::make_unique<DesktopWindowSource>(desktop, processes),
                         std::make_unique<quv::fake::FakeSessionSource>(),
                         std::make_unique<DeviceMediaSource>(devices, *processes),
                         std::make_unique<quv::fake::FakeWifiSource>()};
  TrackerState state = make_tracker_state(T0);
  state.enabled = true;
  state.privacy = privacy;
  tracker_tick(state, sources, T0);
  Recorded recorded;
  if (state.window.open) recorded.window = state.window.open->data;
  if (state.call.open) recorded.call = state.call.open->data;
  return recorded;
}

// A program is recorded by the name it goes by on the service's other platforms, whatever Debian calls its process:
// the page names "firefox" Firefox, as it does the same browser from any other device. A browser still gives the site
// of its title, and a browser or a call program holding the microphone is the call's application.
TEST(RecordedNames, DebianProgramsGoByTheirOwnNames) {
  const struct {
    std::string_view image;  // where /proc/<pid>/exe leads
    std::string_view title;
    std::string_view app;
    std::optional<std::string_view> site;
    bool call;
  } cases[] = {
      {"/usr/lib/firefox-esr/firefox-esr", "Inbox - https://mail.quv.app/ - Mozilla Firefox", "firefox",
       "mail.quv.app", true},
      {"/opt/firefox/firefox-bin", "quv.app/today \xE2\x80\x94 Mozilla Firefox", "firefox", "quv.app", true},
      {"/usr/lib/chromium/chromium", "docs.quv.app - Chromium", "chromium", "docs.quv.app", true},
      {"/usr/lib/vivaldi/vivaldi-bin", "quv.app - Vivaldi", "vivaldi", "quv.app", true},
      {"/usr/libexec/gnome-terminal-server", "ana@laptop: ~/quv.app", "gnome-terminal", std::nullopt, false},
      {"/usr/lib/libreoffice/program/soffice.bin", "budget.ods - LibreOffice Calc", "libreoffice", std::nullopt,
       false},
      {"/usr/share/skypeforlinux/skypeforlinux", "Skype", "skype", std::nullopt, true},
      {"/usr/bin/teams-for-linux", "Microsoft Teams", "teams", std::nullopt, true},
      // Named as on every platform already, or unknown: the image's own name.
      {"/usr/share/code/code", "notes.md - quv - Visual Studio Code", "code", std::nullopt, false},
      {"/opt/zoom/zoom", "Zoom Meeting", "zoom", std::nullopt, true},
      {"/usr/bin/gimp-2.10", "[Untitled]-1.0 - GIMP", "gimp-2.10", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const Recorded recorded = record(c.image, c.title);
    ASSERT_TRUE(recorded.window) << c.image;
    EXPECT_EQ(recorded.window->app, c.app) << c.image;
    EXPECT_EQ(recorded.window->domain, c.site) << c.image;
    if (c.call) {
      ASSERT_TRUE(recorded.call) << c.image;
      EXPECT_EQ(recorded.call->app, c.app) << c.image;
    } else {
      EXPECT_FALSE(recorded.call) << c.image;
    }
  }
}

// A privacy entry typed as the program's name or as its Debian process name covers the program either way.
TEST(RecordedNames, PrivacyEntriesCoverTheProgramUnderEitherName) {
  const PrivacyRules privacy{{"firefox-esr"}, {"gnome-terminal-server", "skype"}};
  EXPECT_FALSE(record("/usr/lib/firefox-esr/firefox-esr", "https://quv.app/", privacy).window);
  EXPECT_FALSE(record("/usr/lib/firefox-esr/firefox-esr", "https://quv.app/", privacy).call);
  EXPECT_FALSE(record("/usr/lib/firefox/firefox", "https://quv.app/", privacy).window);
  EXPECT_EQ(record("/usr/libexec/gnome-terminal-server", "~", privacy).window->app, "private");
  const Recorded skype = record("/usr/share/skypeforlinux/skypeforlinux", "Skype", privacy);
  EXPECT_EQ(skype.window->app, "private");
  EXPECT_EQ(skype.call->app, "private");
  EXPECT_EQ(record("/usr/lib/chromium/chromium", "https://quv.app/", privacy).window->app, "chromium");
}

}  // namespace
}  // namespace quv::app::recorded_names_test
