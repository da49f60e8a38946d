// Unicode helpers over UTF-8 texts. Lengths that the service limits are counted in UTF-16 code units.
// Ill-formed UTF-8 never fails: each maximal ill-formed subsequence reads as one U+FFFD (the Unicode "maximal
// subpart" practice, as ICU and the WHATWG decoder do), so every new text is well-formed UTF-8 and a count treats
// such a byte run as one BMP character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quv {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the character at `pos` and moves `pos` past it; U+FFFD for an ill-formed sequence. `pos` < text.size().
char32_t next_code_point(std::string_view text, size_t& pos);

// Appends a code point as UTF-8; surrogates and values above U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// The text with every ill-formed sequence replaced by U+FFFD; a valid text comes back unchanged.
std::string to_valid_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);

// Number of UTF-16 code units: one per character up to U+FFFF, two above.
size_t utf16_len(std::string_view text);

// Longest prefix of whole characters whose UTF-16 length is at most `max_units`; a supplementary character that
// would straddle the limit is dropped whole, so the result may be one unit short of the limit.
std::string clip_utf16(std::string_view text, size_t max_units);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

// Full Unicode lower-casing in the root locale ("İ" gives "i̇", "ẞ" gives "ß"), independent of the process locale.
std::string to_lower_full(std::string_view text);

// ASCII case, whatever the process locale: for the names protocols and formats define (header names, schemes,
// punycode prefixes, key names, place ids). Only A-Z and a-z change; every other byte, UTF-8 included, stays.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

// The written shape of a UUID of any version and variant: 36 characters, "-" at 8, 13, 18 and 23 (from 0) and a
// hexadecimal digit of either case everywhere else.
bool has_uuid_shape(std::string_view text);

// Whether the character has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters; a view into the argument. Ill-formed bytes are
// not White_Space, so they stay (and stop the trimming) as they are.
std::string_view trim_white_space(std::string_view text);

}  // namespace quv
