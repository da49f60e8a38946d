// Site recognition in window titles: browsers put the page's address or host somewhere in the title, between
// words, quotes and brackets, so the title is cut into tokens and each is tried as an address.
#include <algorithm>
#include <array>

#include "quv-core/os/identify.hpp"
#include "quv-core/os/public_suffix.hpp"
#include "quv-core/text/text.hpp"
#include "quv-core/url/url.hpp"

namespace quv {

namespace {

constexpr size_t kMaxHostBytes = 253;
constexpr size_t kMaxLabelBytes = 63;

constexpr std::array<char32_t, 9> kSeparators = {U'"', U',', U'|', U'\u00B7', U'\u2013',
                                                 U'\u2014', U'\u201C', U'\u201D', U'\u2022'};
constexpr std::array<char32_t, 10> kLeading = {U'"', U'\'', U'(', U'*', U'<', U'[', U'{', U'\u00AB', U'\u2018', U'\u201C'};
constexpr std::array<char32_t, 17> kTrailing = {U')', U']', U'}', U'>', U'"',      U'\'',     U'\u2019', U'\u201D', U'\u00BB',
                                                U',', U'.', U':', U';', U'!', U'?', U'\u2026', U'*'};

template <size_t N>
bool in_set(const std::array<char32_t, N>& set, char32_t code_point) {
  return std::find(set.begin(), set.end(), code_point) != set.end();
}

bool is_separator(char32_t code_point) { return is_white_space(code_point) || in_set(kSeparators, code_point); }

// Positions of the characters of a token, so that stripping works on whole characters.
struct Character {
  size_t begin;
  size_t end;
  char32_t code_point;
};

std::string_view strip(std::string_view token) {
  std::vector<Character> characters;
  for (size_t pos = 0; pos < token.size();) {
    size_t begin = pos;
    char32_t code_point = next_code_point(token, pos);
    characters.push_back({begin, pos, code_point});
  }
  size_t first = 0;
  size_t last = characters.size();
  while (first < last && in_set(kLeading, characters[first].code_point)) ++first;
  while (last > first && in_set(kTrailing, characters[last - 1].code_point)) --last;
  if (first == last) return {};
  return token.substr(characters[first].begin, characters[last - 1].end - characters[first].begin);
}

bool valid_labels(std::string_view host) {
  if (host.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > kMaxLabelBytes || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

struct TokenHost {
  std::string host;
  bool written_as_address;
};

std::optional<TokenHost> token_host(std::string_view raw) {
  std::string_view token = strip(raw);
  if (token.empty() || token.find('@') != std::string_view::npos) return std::nullopt;
  std::string lowered = to_lower_full(token);
  bool written_as_address = lowered.starts_with("http://") || lowered.starts_with("https://");
  std::string address;
  if (written_as_address) {
    address = token;
  } else {
    if (lowered.find("://") != std::string::npos || token.find('.') == std::string_view::npos) return std::nullopt;
    address = "https://" + std::string(token);
  }
  auto parsed = url::parse(address);
  if (!parsed || parsed->host_kind() != url::HostKind::kDomain) return std::nullopt;
  std::string host = parsed->hostname();
  while (!host.empty() && host.back() == '.') host.pop_back();
  if (host.size() > kMaxHostBytes || !valid_labels(host) || !has_registrable_domain(host)) return std::nullopt;
  if (host.starts_with("www.") && has_registrable_domain(std::string_view(host).substr(4))) host.erase(0, 4);
  return TokenHost{std::move(host), written_as_address};
}

}  // namespace

std::optional<std::string> domain_from_address(std::string_view text) {
  std::optional<std::string> candidate;
  size_t token_begin = 0;
  auto try_token = [&](size_t end) -> bool {
    if (end > token_begin) {
      if (auto found = token_host(text.substr(token_begin, end - token_begin))) {
        candidate = std::move(found->host);
        if (found->written_as_address) return true;
      }
    }
    return false;
  };
  for (size_t pos = 0; pos < text.size();) {
    size_t begin = pos;
    char32_t code_point = next_code_point(text, pos);
    if (!is_separator(code_point)) continue;
    if (try_token(begin)) return candidate;
    token_begin = pos;
  }
  try_token(text.size());
  return candidate;
}

}  // namespace quv
