// Hosts: IPv4 with the standard's number forms, IPv6, opaque hosts, and domains through UTS #46 (ICU).
#include <unicode/uidna.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>

#include "quv-core/text/text.hpp"
#include "quv-core/url/detail.hpp"

namespace quv::url {
namespace detail {

namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The IPv4 number parser; values are capped just above 2^32 since anything larger fails anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (const char ch : part) {
    const int c = static_cast<unsigned char>(ch);
    int digit;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = hex_value(c);
    } else if (radix != 16 && is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = std::min<uint64_t>(value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit), 1ULL << 40);
  }
  return value;
}

bool ends_in_a_number(std::string_view text) {
  std::vector<std::string_view> parts = split(text, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); })) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<uint32_t> parse_ipv4(std::string_view text) {
  std::vector<std::string_view> parts = split(text, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  if (numbers.back() >= (1ULL << (8 * (5 - numbers.size())))) return std::nullopt;
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(address);
}

std::string serialize_ipv4(uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return out;
}

std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<uint16_t, 8> address{};
  size_t piece_index = 0;
  std::optional<size_t> compress;
  size_t pointer = 0;
  const auto at = [&](size_t p) -> int { return p < input.size() ? static_cast<unsigned char>(input[p]) : kEof; };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != kEof) {
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && is_ascii_hex(at(pointer))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != kEof) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          const unsigned number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == kEof) return std::nullopt;
    } else if (at(pointer) != kEof) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  size_t best_start = 8, best_length = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (piece >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// UTS #46 processing with the standard's flags: CheckBidi, CheckJoiners, nontransitional, and neither STD3 rules
// nor DNS length checks (so their errors, and the hyphen checks, are not failures here).
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // Plain ASCII without punycode labels needs nothing but lower-casing.
  bool plain = std::none_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (plain) {
    for (const std::string_view label : split(domain, '.')) {
      if (label.size() >= 4 && ascii_iequals(label.substr(0, 4), "xn--")) plain = false;
    }
  }
  if (plain) {
    std::string out = domain;
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > static_cast<size_t>(INT32_MAX / 4)) return std::nullopt;
  std::string out(domain.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                  out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return std::nullopt;
}

using HostResult = Expected<Host, ParseError>;

HostResult parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return unexpected(ParseError::kInvalidHost);
  }
  if (input.empty()) return Host{HostKind::kEmpty, std::string()};
  return Host{HostKind::kOpaque, encoded(input, EncodeSet::kC0Control)};
}

}  // namespace

HostResult host_parse(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return unexpected(ParseError::kInvalidIpv6);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return unexpected(ParseError::kInvalidIpv6);
    return Host{HostKind::kIpv6, serialize_ipv6(*address)};
  }
  if (is_opaque) return parse_opaque_host(input);
  const std::string domain = to_valid_utf8(percent_decode(input));
  const auto ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return unexpected(ParseError::kInvalidHost);
  for (const char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return unexpected(ParseError::kInvalidHost);
  }
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return unexpected(ParseError::kInvalidIpv4);
    return Host{HostKind::kIpv4, serialize_ipv4(*address)};
  }
  return Host{HostKind::kDomain, *ascii};
}

}  // namespace detail

Expected<Host, ParseError> parse_host(std::string_view text, bool special) {
  return detail::host_parse(to_valid_utf8(text), !special);
}

}  // namespace quv::url
