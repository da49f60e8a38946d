// application/x-www-form-urlencoded reading and writing, and URLSearchParams' list operations.
#include <algorithm>

#include "quv-core/text/text.hpp"
#include "quv-core/url/detail.hpp"

namespace quv::url {

using namespace detail;

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex(static_cast<unsigned char>(text[i + 1])) &&
        is_ascii_hex(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(text[i + 2]))));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

namespace {

std::string form_decode(std::string_view text) {
  std::string plus_as_space(text);
  std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
  return to_valid_utf8(percent_decode(plus_as_space));
}

}  // namespace

FormPairs parse_form(std::string_view text) {
  FormPairs pairs;
  for (const std::string_view piece : split(text, '&')) {
    if (piece.empty()) continue;
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      pairs.emplace_back(form_decode(piece), std::string());
    } else {
      pairs.emplace_back(form_decode(piece.substr(0, equals)), form_decode(piece.substr(equals + 1)));
    }
  }
  return pairs;
}

std::string path_segment_encode(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      percent_encode_byte(out, c);
    }
  }
  return out;
}

std::string form_encode(std::string_view text) {
  std::string out;
  for (const char ch : to_valid_utf8(text)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out.push_back('+');
    } else if (in_encode_set(c, EncodeSet::kForm)) {
      percent_encode_byte(out, c);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string serialize_form(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += form_encode(name);
    out.push_back('=');
    out += form_encode(value);
  }
  return out;
}

SearchParams::SearchParams(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  pairs_ = parse_form(query);
}

void SearchParams::append(std::string_view name, std::string_view value) {
  pairs_.emplace_back(to_valid_utf8(name), to_valid_utf8(value));
}

void SearchParams::remove(std::string_view name, std::optional<std::string_view> value) {
  std::erase_if(pairs_, [&](const auto& pair) { return pair.first == name && (!value || pair.second == *value); });
}

std::optional<std::string> SearchParams::get(std::string_view name) const {
  for (const auto& [n, v] : pairs_) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::vector<std::string> SearchParams::get_all(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [n, v] : pairs_) {
    if (n == name) values.push_back(v);
  }
  return values;
}

bool SearchParams::has(std::string_view name, std::optional<std::string_view> value) const {
  return std::any_of(pairs_.begin(), pairs_.end(),
                     [&](const auto& pair) { return pair.first == name && (!value || pair.second == *value); });
}

void SearchParams::set(std::string_view name, std::string_view value) {
  const auto first = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == name; });
  if (first == pairs_.end()) {
    append(name, value);
    return;
  }
  first->second = to_valid_utf8(value);
  pairs_.erase(std::remove_if(first + 1, pairs_.end(), [&](const auto& pair) { return pair.first == name; }),
               pairs_.end());
}

void SearchParams::sort() {
  std::vector<std::pair<std::u16string, size_t>> keys;
  keys.reserve(pairs_.size());
  for (size_t i = 0; i < pairs_.size(); ++i) keys.emplace_back(utf8_to_utf16(pairs_[i].first), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  FormPairs sorted;
  sorted.reserve(pairs_.size());
  for (const auto& key : keys) sorted.push_back(std::move(pairs_[key.second]));
  pairs_ = std::move(sorted);
}

SearchParams search_params(const Url& url) { return SearchParams(url.query().value_or(std::string())); }

void set_search_params(Url& url, const SearchParams& params) {
  const std::string text = params.to_string();
  if (text.empty()) {
    url.set_query(std::nullopt);
  } else {
    url.set_query(text);
  }
}

}  // namespace quv::url
