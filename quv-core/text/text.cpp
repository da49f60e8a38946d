#include "quv-core/text/text.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace quv {

namespace {

// Decodes the character at `offset`; malformed input yields a negative value and advances by at least one byte.
UChar32 next_code_point(std::string_view text, size_t& offset) {
  UChar32 code_point = 0;
  auto index = static_cast<int32_t>(offset);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), code_point);
  offset = static_cast<size_t>(index);
  return code_point;
}

}  // namespace

size_t utf16_len(std::string_view text) {
  size_t units = 0;
  size_t offset = 0;
  while (offset < text.size()) {
    UChar32 code_point = next_code_point(text, offset);
    units += code_point > 0xFFFF ? 2 : 1;
  }
  return units;
}

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale: lower-casing must not depend on the user's language settings.
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

bool is_white_space(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE) != 0;
}

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    UChar32 code_point = next_code_point(text, next);
    if (code_point < 0 || !is_white_space(static_cast<char32_t>(code_point))) break;
    begin = next;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    auto index = static_cast<int32_t>(end);
    UChar32 code_point = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(begin), index, code_point);
    if (code_point < 0 || !is_white_space(static_cast<char32_t>(code_point))) break;
    end = static_cast<size_t>(index);
  }
  return text.substr(begin, end - begin);
}

}  // namespace quv
