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
