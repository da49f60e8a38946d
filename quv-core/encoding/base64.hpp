// Base64 of RFC 4648: the standard alphabet with padding, and the URL-safe alphabet without it. Decoding is strict:
// one text per byte sequence, so a text with white space, missing or misplaced padding, a character from the other
// alphabet or non-zero unused bits in its last character is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quv {

// Bytes travel in std::string: any byte values, no terminator assumed.
std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

// URL-safe alphabet ("-" and "_"), no "=" padding written or accepted.
std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace quv
