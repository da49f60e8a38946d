#include "quv-core/os/identify.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "quv-core/text/text.hpp"

namespace quv {

namespace {

template <size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view normalized) {
  return std::any_of(table.begin(), table.end(), [&](std::string_view entry) {
    return entry.size() == normalized.size() && entry == normalized;
  });
}

bool is_word_character(UChar32 code_point) {
  if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
  auto category = u_charType(code_point);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace

std::string normalize_name(std::string_view name) {
  std::string result = to_lower_full(trim_white_space(name));
  if (result.size() >= 4 && result.ends_with(".exe")) result.resize(result.size() - 4);
  if (result.size() >= 4 && result.starts_with("www.")) result.erase(0, 4);
  return result;
}

bool is_meeting_app(std::string_view name) {
  const std::string normalized = normalize_name(name);
  return in_table(MEETING_APPS, normalized) || in_table(LINUX_MEETING_APPS, normalized);
}

bool is_browser(std::string_view name) {
  const std::string normalized = normalize_name(name);
  return in_table(BROWSERS, normalized) || in_table(LINUX_BROWSERS, normalized);
}

std::optional<std::string_view> program_short_name(std::string_view normalized_name) {
  for (const auto& alias : LINUX_PROGRAM_ALIASES) {
    if (alias.process == normalized_name) return alias.short_name;
  }
  return std::nullopt;
}

std::string program_name(std::string image_name) {
  if (auto short_name = program_short_name(normalize_name(image_name))) return std::string(*short_name);
  return image_name;
}

std::vector<std::string> title_words(std::string_view text) {
  std::string lowered = to_lower_full(text);
  std::vector<std::string> words;
  std::string current;
  auto length = static_cast<int32_t>(lowered.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(lowered.data());
  int32_t offset = 0;
  while (offset < length) {
    int32_t start = offset;
    UChar32 code_point = 0;
    U8_NEXT(bytes, offset, length, code_point);
    if (code_point >= 0 && is_word_character(code_point)) {
      current.append(lowered, static_cast<size_t>(start), static_cast<size_t>(offset - start));
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace quv
