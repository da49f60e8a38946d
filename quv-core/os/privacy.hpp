// The user's privacy lists and title keywords in the normalised forms the tracker holds, and the rules that apply
// them to an application, a site and a window title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quv {

enum class PrivacyClass : uint8_t { Shown = 0, Private = 1, Excluded = 2 };

inline constexpr size_t kMaxPrivacyEntries = 200;
inline constexpr size_t MAX_TITLE_KEYWORDS = 50;

struct PrivacyRules {
  std::vector<std::string> excluded;
  std::vector<std::string> private_;  // "private" on the wire and in the store
  bool operator==(const PrivacyRules&) const = default;
};

struct KeywordRule {
  std::string label;               // as typed, trimmed, case kept: what events carry
  std::vector<std::string> words;  // title_words of the label, never empty
  bool operator==(const KeywordRule&) const = default;
};

// Normalised names and domains, distinct, at most 200, in input order.
std::vector<std::string> normalize_domain_list(const std::vector<std::string>& entries);

// Both lists normalised on their own; an entry in both stays only in `excluded`.
PrivacyRules merge_privacy_lists(const std::vector<std::string>& excluded, const std::vector<std::string>& private_);

std::vector<KeywordRule> normalize_keywords(const std::vector<std::string>& keywords);

// A domain entry covers its sub-domains; application names match exactly, or through the short name of a Linux
// process name ("firefox" covers firefox-esr, and an entry firefox-esr covers firefox), never by suffix. Excluded
// wins over private.
PrivacyClass privacy_class(const PrivacyRules& rules, std::string_view app, const std::optional<std::string>& domain);

// Labels of the rules whose words occur consecutively in the title, in rule order, at most MAX_TITLE_KEYWORDS.
std::vector<std::string> match_title_keywords(const std::vector<KeywordRule>& rules, std::string_view title);

}  // namespace quv
