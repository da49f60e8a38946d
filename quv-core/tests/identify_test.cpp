#include "quv-core/os/identify.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NormalizeName, TrimsLowersAndStripsEachAffixOnce) {
  struct Case {
    std::string_view name;
    std::string_view normalized;
  };
  const Case cases[] = {
      {"  Chrome.EXE \t", "chrome"},
      {"www.chrome.exe", "chrome"},  // ".exe" goes before "www."
      {"app.exe.exe", "app.exe"},
      {".exe", ""},
      {"www.exe", "www"},
      {"WWW.WWW.x", "www.x"},
      {"www", "www"},
      {"www.", ""},
      {"\xC2\xA0Slack.exe\xE3\x80\x80", "slack"},  // Unicode white space
      {"\xC3\x89" "DITEUR.EXE", "\xC3\xA9" "diteur"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_name(c.name), c.normalized) << c.name;
}

TEST(AppTables, CompareNormalizedNamesExactly) {
  EXPECT_TRUE(is_browser("Google Chrome.exe"));
  EXPECT_TRUE(is_browser("msedge.exe"));
  EXPECT_FALSE(is_browser("chrome beta"));
  EXPECT_TRUE(is_browser("google chrome beta"));
  EXPECT_FALSE(is_browser("chromes"));
  EXPECT_TRUE(is_meeting_app("  MS-Teams "));
  EXPECT_TRUE(is_meeting_app("Microsoft Teams (work or school)"));
  EXPECT_TRUE(is_meeting_app("Zoom.exe"));
  EXPECT_FALSE(is_meeting_app("zoom meetings"));
  EXPECT_FALSE(is_meeting_app("chrome"));
}

// What Debian's programs run as: /proc/<pid>/exe names the image, whose file name is what the tracker sees.
TEST(AppTables, KnowDebianProcessNames) {
  const struct {
    std::string_view process;
    bool browser;
    bool meeting;
    std::optional<std::string_view> short_name;
  } cases[] = {
      {"firefox-esr", true, false, "firefox"},
      {"firefox", true, false, std::nullopt},
      {"firefox-bin", true, false, "firefox"},
      {"chromium", true, false, std::nullopt},
      {"chrome", true, false, std::nullopt},
      {"msedge", true, false, std::nullopt},
      {"vivaldi-bin", true, false, "vivaldi"},
      {"brave", true, false, std::nullopt},
      {"opera", true, false, std::nullopt},
      {"epiphany", true, false, std::nullopt},
      {"zoom", false, true, std::nullopt},
      {"Discord", false, true, std::nullopt},
      {"slack", false, true, std::nullopt},
      {"skypeforlinux", false, true, "skype"},
      {"signal-desktop", false, true, "signal"},
      {"telegram-desktop", false, true, "telegram"},
      {"teams-for-linux", false, true, "teams"},
      {"CiscoCollabHost", false, true, std::nullopt},
      {"firefox-esr-bin", false, false, std::nullopt},
      {"gnome-terminal-server", false, false, "gnome-terminal"},
      {"soffice.bin", false, false, "libreoffice"},
      {"gnome-terminal", false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_browser(c.process), c.browser) << c.process;
    EXPECT_EQ(is_meeting_app(c.process), c.meeting) << c.process;
    EXPECT_EQ(program_short_name(normalize_name(c.process)), c.short_name) << c.process;
    EXPECT_EQ(program_name(std::string(c.process)), c.short_name.value_or(c.process)) << c.process;
  }
}

TEST(TitleWords, SplitsAtNonAlphanumerics) {
  EXPECT_THAT(title_words("Q3 Planning \xE2\x80\x94 Budget/2025 (final)"),
              ElementsAre("q3", "planning", "budget", "2025", "final"));
  EXPECT_THAT(title_words(""), IsEmpty());
  EXPECT_THAT(title_words("!!! --- ..."), IsEmpty());
  // Letters with diacritics and non-Latin letters stay inside their word.
  EXPECT_THAT(title_words("Caf\xC3\xA9-Men\xC3\xBC \xD0\x9C\xD0\xB8\xD1\x80"),
              ElementsAre("caf\xC3\xA9", "men\xC3\xBC", "\xD0\xBC\xD0\xB8\xD1\x80"));
  // Superscript two and Roman numeral twelve are numeric.
  EXPECT_THAT(title_words("x\xC2\xB2 \xE2\x85\xAB"), ElementsAre("x\xC2\xB2", "\xE2\x85\xBB"));
}

}  // namespace
}  // namespace quv
