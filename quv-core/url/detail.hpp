// Pieces the URL parser, the host parser and the form encoding share; not for use outside quv-core/url.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quv-core/text/text.hpp"
#include "quv-core/url/url.hpp"

namespace quv::url::detail {

// The standard's EOF code point: what the parsers read past the end of their input.
inline constexpr int kEof = -1;

inline bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(int c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline int hex_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo, kForm };

// Whether the byte is percent-encoded in the set; every byte from 0x80 up is.
bool in_encode_set(unsigned char c, EncodeSet set);
void percent_encode_byte(std::string& out, unsigned char c);
void append_encoded(std::string& out, std::string_view text, EncodeSet set);
std::string encoded(std::string_view text, EncodeSet set);

// Splits at every separator; an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator);

// The standard's host parser over valid UTF-8: `is_opaque` for non-special schemes.
Expected<Host, ParseError> host_parse(std::string_view input, bool is_opaque);

}  // namespace quv::url::detail
