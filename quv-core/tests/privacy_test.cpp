#include "quv-core/os/privacy.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> numbered(std::string_view prefix, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(std::string(prefix) + std::to_string(i) + ".com");
  return out;
}

TEST(NormalizeDomainList, NormalisesAndDropsEmptyLongAndRepeated) {
  std::string longest(253, 'a');
  std::string too_long(254, 'b');
  EXPECT_THAT(normalize_domain_list({"Example.COM", "www.example.com.", "Slack.exe", "...", " \t ", longest,
                                     too_long, "", "a.b..", "slack"}),
              ElementsAre("example.com", "slack", longest, "a.b"));
  // UTF-16 units count, not bytes: 200 two-byte letters are 400 bytes but 200 units.
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
  EXPECT_THAT(normalize_domain_list({accented}), ElementsAre(accented));
  std::string emoji;  // 127 emoji: 254 units
  for (int i = 0; i < 127; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_THAT(normalize_domain_list({emoji}), IsEmpty());
}

TEST(NormalizeDomainList, KeepsTheFirst200ValidEntries) {
  auto plain = numbered("site", 250);
  auto kept = normalize_domain_list(plain);
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.front(), "site0.com");
  EXPECT_EQ(kept.back(), "site199.com");

  // Invalid entries do not use up places.
  std::vector<std::string> mixed;
  for (int i = 0; i < 20; ++i) mixed.push_back("   ");
  for (int i = 0; i < 20; ++i) mixed.push_back(std::string(300, 'x'));
  for (int i = 0; i < 20; ++i) mixed.push_back(i == 0 ? "dup.com" : "DUP.com");
  auto rest = numbered("site", 230);
  mixed.insert(mixed.end(), rest.begin(), rest.end());
  kept = normalize_domain_list(mixed);
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept[0], "dup.com");
  EXPECT_EQ(kept[1], "site0.com");
  EXPECT_EQ(kept.back(), "site198.com");
}

TEST(MergePrivacyLists, ExcludedWinsAndEachListIsCappedAlone) {
  auto rules = merge_privacy_lists({"Slack.exe"}, {"slack", "zoom"});
  EXPECT_THAT(rules.excluded, ElementsAre("slack"));
  EXPECT_THAT(rules.private_, ElementsAre("zoom"));

  auto private_list = numbered("p", 200);
  std::vector<std::string> excluded(private_list.begin() + 50, private_list.begin() + 60);
  rules = merge_privacy_lists(excluded, private_list);
  EXPECT_EQ(rules.private_.size(), 190u);
  EXPECT_EQ(rules.private_[50], "p60.com");
}

TEST(NormalizeKeywords, TrimsLimitsAndDropsRepeatedWordLists) {
  std::string hundred = "a" + std::string(98, ' ') + "b";  // 100 units with inner white space
  std::string hundred_one(101, 'k');
  auto rules = normalize_keywords({"  Budget Review ", "budget-review", hundred_one, "!!!!", "", "   ", hundred,
                                   "Q3 report"});
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].label, "Budget Review");
  EXPECT_THAT(rules[0].words, ElementsAre("budget", "review"));
  EXPECT_EQ(rules[1].label, hundred);
  EXPECT_THAT(rules[1].words, ElementsAre("a", "b"));
  EXPECT_EQ(rules[2].label, "Q3 report");
}

TEST(PrivacyClass, MatchesAppsExactlyAndDomainsWithSubdomains) {
  PrivacyRules rules = merge_privacy_lists({"example.com", "Secret.exe"}, {"notes.app", "private.org"});
  struct Case {
    std::string_view app;
    std::optional<std::string> domain;
    PrivacyClass expected;
  };
  const Case cases[] = {
      {"chrome", std::string("docs.example.com"), PrivacyClass::Excluded},
      {"chrome", std::string("a.b.example.com"), PrivacyClass::Excluded},
      {"chrome", std::string("example.com"), PrivacyClass::Excluded},
      {"chrome", std::string("notexample.com"), PrivacyClass::Shown},
      {"chrome", std::string("WWW.Example.COM"), PrivacyClass::Excluded},
      {"example.com.exe", std::nullopt, PrivacyClass::Excluded},
      {"SECRET.EXE", std::nullopt, PrivacyClass::Excluded},
      {"my.secret", std::nullopt, PrivacyClass::Shown},  // names never match by suffix
      {"Notes.app", std::nullopt, PrivacyClass::Private},
      {"firefox", std::string("mail.private.org"), PrivacyClass::Private},
      {"firefox", std::nullopt, PrivacyClass::Shown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(privacy_class(rules, c.app, c.domain), c.expected) << c.app << " " << c.domain.value_or("-");
  }
  // An entry in both lists, should it ever get past the merge, excludes.
  PrivacyRules both{{"chrome"}, {"chrome"}};
  EXPECT_EQ(privacy_class(both, "chrome", std::nullopt), PrivacyClass::Excluded);
}

// A program's short name covers the name its Linux process runs by, as "firefox" covers firefox.exe, and an entry
// typed as the process name covers the program the window source records under its short name; a short name never
// widens beyond the programs of the alias table.
TEST(PrivacyClass, ShortNamesCoverTheLinuxProcessNames) {
  PrivacyRules rules = merge_privacy_lists({"Firefox", "skypeforlinux"}, {"telegram", "Gnome-Terminal-Server"});
  struct Case {
    std::string_view app;
    PrivacyClass expected;
  };
  const Case cases[] = {
      {"firefox-esr", PrivacyClass::Excluded},
      {"firefox-bin", PrivacyClass::Excluded},
      {"firefox", PrivacyClass::Excluded},
      {"skypeforlinux", PrivacyClass::Excluded},
      {"skype", PrivacyClass::Excluded},
      {"telegram-desktop", PrivacyClass::Private},
      {"gnome-terminal", PrivacyClass::Private},
      {"gnome-terminal-server", PrivacyClass::Private},
      {"terminal", PrivacyClass::Shown},
      {"firefox-developer", PrivacyClass::Shown},
      {"signal-desktop", PrivacyClass::Shown},
  };
  for (const auto& c : cases) EXPECT_EQ(privacy_class(rules, c.app, std::nullopt), c.expected) << c.app;
}

TEST(MatchTitleKeywords, FindsConsecutiveWordsInRuleOrder) {
  auto rules = normalize_keywords({"Q3 report", "alpha beta gamma", "Budget"});
  EXPECT_THAT(match_title_keywords(rules, "Draft: q3 REPORT"), ElementsAre("Q3 report"));
  EXPECT_THAT(match_title_keywords(rules, "Q3-Report / budget"), ElementsAre("Q3 report", "Budget"));
  EXPECT_THAT(match_title_keywords(rules, "Q3 annual report"), IsEmpty());
  EXPECT_THAT(match_title_keywords(rules, "alpha beta"), IsEmpty());  // three words never match two
  EXPECT_THAT(match_title_keywords(rules, "alpha alpha beta gamma"), ElementsAre("alpha beta gamma"));
  EXPECT_THAT(match_title_keywords(rules, ""), IsEmpty());

  std::vector<std::string> many;
  std::string title;
  for (int i = 0; i < 60; ++i) {
    // Appended, not `"w" + std::to_string(i)`, which GCC 12 at -O3 takes for an overlapping copy (a false alarm).
    const std::string word = std::string("w").append(std::to_string(i));
    many.push_back(word);
    title += word + " ";
  }
  auto labels = match_title_keywords(normalize_keywords(many), title);
  ASSERT_EQ(labels.size(), MAX_TITLE_KEYWORDS);
  EXPECT_EQ(labels.front(), "w0");
  EXPECT_EQ(labels.back(), "w49");
}

}  // namespace
}  // namespace quv
