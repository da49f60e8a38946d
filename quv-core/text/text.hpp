// Unicode helpers over UTF-8 texts. Lengths that the service limits are counted in UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quv {

// UTF-16 code units of a UTF-8 text: one per character up to U+FFFF, two above. A malformed byte counts as one
// replacement character.
size_t utf16_len(std::string_view text);

// Full Unicode lower-case mapping (so one character may become several); malformed bytes become U+FFFD.
std::string to_lower_full(std::string_view text);

// Whether a code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters; a view into the argument.
std::string_view trim_white_space(std::string_view text);

}  // namespace quv
