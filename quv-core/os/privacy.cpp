#include "quv-core/os/privacy.hpp"

#include <algorithm>

#include "quv-core/os/identify.hpp"
#include "quv-core/text/text.hpp"

namespace quv {

namespace {

constexpr size_t kMaxEntryUnits = 253;
constexpr size_t kMaxPrivacyKeywordUnits = 100;

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A Linux process name of the alias table stands for its program, whichever of the two names the entry or the
// application carries.
std::string_view program_of(std::string_view name) { return program_short_name(name).value_or(name); }

bool entry_matches(std::string_view entry, std::string_view app, const std::optional<std::string>& domain) {
  if (entry == app || program_of(entry) == program_of(app)) return true;
  if (!domain) return false;
  if (entry == *domain) return true;
  return domain->size() > entry.size() && domain->ends_with(entry) &&
         (*domain)[domain->size() - entry.size() - 1] == '.';
}

bool any_matches(const std::vector<std::string>& list, std::string_view app,
                 const std::optional<std::string>& domain) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& entry) { return entry_matches(entry, app, domain); });
}

}  // namespace

std::vector<std::string> normalize_domain_list(const std::vector<std::string>& entries) {
  std::vector<std::string> result;
  for (const auto& entry : entries) {
    if (result.size() >= kMaxPrivacyEntries) break;
    std::string normalized = normalize_name(entry);
    while (!normalized.empty() && normalized.back() == '.') normalized.pop_back();
    if (normalized.empty() || utf16_len(normalized) > kMaxEntryUnits || contains(result, normalized)) continue;
    result.push_back(std::move(normalized));
  }
  return result;
}

PrivacyRules merge_privacy_lists(const std::vector<std::string>& excluded, const std::vector<std::string>& private_) {
  PrivacyRules rules{normalize_domain_list(excluded), normalize_domain_list(private_)};
  std::erase_if(rules.private_, [&](const std::string& entry) { return contains(rules.excluded, entry); });
  return rules;
}

std::vector<KeywordRule> normalize_keywords(const std::vector<std::string>& keywords) {
  std::vector<KeywordRule> rules;
  for (const auto& keyword : keywords) {
    std::string_view label = trim_white_space(keyword);
    size_t units = utf16_len(label);
    if (units < 1 || units > kMaxPrivacyKeywordUnits) continue;
    std::vector<std::string> words = title_words(label);
    if (words.empty()) continue;
    bool duplicate =
        std::any_of(rules.begin(), rules.end(), [&](const KeywordRule& rule) { return rule.words == words; });
    if (duplicate) continue;
    rules.push_back(KeywordRule{std::string(label), std::move(words)});
  }
  return rules;
}

PrivacyClass privacy_class(const PrivacyRules& rules, std::string_view app, const std::optional<std::string>& domain) {
  std::string normalized_app = normalize_name(app);
  std::optional<std::string> normalized_domain;
  if (domain) normalized_domain = normalize_name(*domain);
  if (any_matches(rules.excluded, normalized_app, normalized_domain)) return PrivacyClass::Excluded;
  if (any_matches(rules.private_, normalized_app, normalized_domain)) return PrivacyClass::Private;
  return PrivacyClass::Shown;
}

std::vector<std::string> match_title_keywords(const std::vector<KeywordRule>& rules, std::string_view title) {
  std::vector<std::string> labels;
  std::vector<std::string> words = title_words(title);
  for (const auto& rule : rules) {
    if (labels.size() >= MAX_TITLE_KEYWORDS) break;
    if (rule.words.empty() || rule.words.size() > words.size()) continue;
    auto found = std::search(words.begin(), words.end(), rule.words.begin(), rule.words.end());
    if (found != words.end()) labels.push_back(rule.label);
  }
  return labels;
}

}  // namespace quv
