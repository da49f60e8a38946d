// The URL parser is the standard's state machine, run over bytes: the input is made valid UTF-8 first, and every byte
// from 0x80 up falls in every percent-encode set, so encoding byte by byte equals encoding code point by code point.
#include "quv-core/url/url.hpp"

#include <unicode/uidna.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>

namespace quv::url {

namespace {

constexpr int kEof = -1;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(int c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
int hex_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// --- UTF-8 ---

// Length of the well-formed sequence at `i`, or 0 with `bad` set to the length of its maximal ill-formed subpart.
size_t utf8_sequence(std::string_view s, size_t i, size_t& bad) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t need;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size() || byte(i + k) < low || byte(i + k) > high) {
      bad = k;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return need + 1;
}

// Each maximal ill-formed subpart becomes one U+FFFD, as the WHATWG UTF-8 decoder does.
std::string utf8_sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t bad = 0;
    const size_t n = utf8_sequence(s, i, bad);
    if (n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad;
    }
  }
  return out;
}

char32_t utf8_decode_at(std::string_view s, size_t i, size_t n) {
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (n) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// UTF-16 code units of valid UTF-8 text.
std::u16string utf16_units(std::string_view s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t bad = 0;
    size_t n = utf8_sequence(s, i, bad);
    char32_t cp = 0xFFFD;
    if (n > 0) {
      cp = utf8_decode_at(s, i, n);
    } else {
      n = bad;
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// --- percent-encoding ---

enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo, kForm };

bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::kQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::kSpecialQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::kPath:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}';
    case EncodeSet::kUserinfo:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
             c == '|';
    case EncodeSet::kForm:
      return !(is_ascii_alphanumeric(c) || c == '*' || c == '-' || c == '.' || c == '_');
  }
  return true;
}

void percent_encode_byte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_encode_set(c, set)) {
      percent_encode_byte(out, c);
    } else {
      out.push_back(ch);
    }
  }
}

std::string encoded(std::string_view text, EncodeSet set) {
  std::string out;
  append_encoded(out, text, set);
  return out;
}

// --- hosts ---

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

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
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
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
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

using HostResult = std::variant<std::pair<HostKind, std::string>, ParseError>;

HostResult parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return ParseError::kInvalidHost;
  }
  if (input.empty()) return std::pair{HostKind::kEmpty, std::string()};
  return std::pair{HostKind::kOpaque, encoded(input, EncodeSet::kC0Control)};
}

HostResult host_parse(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return ParseError::kInvalidIpv6;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return ParseError::kInvalidIpv6;
    return std::pair{HostKind::kIpv6, serialize_ipv6(*address)};
  }
  if (is_opaque) return parse_opaque_host(input);
  const std::string domain = utf8_sanitize(percent_decode(input));
  const auto ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return ParseError::kInvalidHost;
  for (const char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return ParseError::kInvalidHost;
  }
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return ParseError::kInvalidIpv4;
    return std::pair{HostKind::kIpv4, serialize_ipv4(*address)};
  }
  return std::pair{HostKind::kDomain, *ascii};
}

// --- schemes and paths ---

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

// The input with leading and trailing C0 controls and spaces removed (only when `trim`), and every tab and newline
// removed.
std::string preprocess(std::string_view input, bool trim) {
  if (trim) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  }
  std::string out;
  out.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return utf8_sanitize(out);
}

}  // namespace

// --- the basic URL parser ---

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

class Parser {
 public:
  enum class Outcome { kDone, kUnchanged, kFailure };

  Parser(std::string input, const Url* base, Url& url, std::optional<State> state_override)
      : input_(std::move(input)), base_(base), url_(url), override_(state_override) {}

  // kDone: the URL is complete (or the setter applied). kUnchanged: a setter's value was refused without failure.
  Outcome run() {
    state_ = override_.value_or(State::kSchemeStart);
    for (;;) {
      const Step step = run_state();
      if (step == Step::kReturn) return Outcome::kDone;
      if (step == Step::kStop) return Outcome::kUnchanged;
      if (step == Step::kFail) return Outcome::kFailure;
      if (pointer_ == static_cast<int>(input_.size())) break;
      ++pointer_;
    }
    return Outcome::kDone;
  }

  ParseError error() const { return error_; }

 private:
  enum class Step { kContinue, kReturn, kStop, kFail };

  int c() const { return at(pointer_); }
  int at(int p) const {
    return (p >= 0 && p < static_cast<int>(input_.size())) ? static_cast<unsigned char>(input_[static_cast<size_t>(p)])
                                                           : kEof;
  }
  std::string_view remaining() const {
    const size_t from = static_cast<size_t>(pointer_ + 1);
    return from <= input_.size() ? std::string_view(input_).substr(from) : std::string_view();
  }
  std::string_view rest_from_pointer() const {
    const size_t from = static_cast<size_t>(std::max(pointer_, 0));
    return from <= input_.size() ? std::string_view(input_).substr(from) : std::string_view();
  }
  bool special() const { return is_special_scheme(url_.scheme_); }
  bool includes_credentials() const { return url_.has_credentials(); }

  Step fail(ParseError error) {
    error_ = error;
    return Step::kFail;
  }

  void shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
  }

  void set_host(std::pair<HostKind, std::string> host) {
    url_.host_kind_ = host.first;
    url_.host_ = std::move(host.second);
  }
  void set_empty_host() {
    url_.host_kind_ = HostKind::kEmpty;
    url_.host_.clear();
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_kind_ = base_->host_kind_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  Step run_state() {
    switch (state_) {
      case State::kSchemeStart: return scheme_start();
      case State::kScheme: return scheme();
      case State::kNoScheme: return no_scheme();
      case State::kSpecialRelativeOrAuthority: return special_relative_or_authority();
      case State::kPathOrAuthority: return path_or_authority();
      case State::kRelative: return relative();
      case State::kRelativeSlash: return relative_slash();
      case State::kSpecialAuthoritySlashes: return special_authority_slashes();
      case State::kSpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes();
      case State::kAuthority: return authority();
      case State::kHost:
      case State::kHostname: return host();
      case State::kPort: return port();
      case State::kFile: return file();
      case State::kFileSlash: return file_slash();
      case State::kFileHost: return file_host();
      case State::kPathStart: return path_start();
      case State::kPath: return path();
      case State::kOpaquePath: return opaque_path();
      case State::kQuery: return query();
      case State::kFragment: return fragment();
    }
    return Step::kFail;
  }

  Step scheme_start() {
    if (is_ascii_alpha(c())) {
      buffer_.push_back(ascii_lower(static_cast<char>(c())));
      state_ = State::kScheme;
    } else if (!override_) {
      state_ = State::kNoScheme;
      --pointer_;
    } else {
      return fail(ParseError::kMissingScheme);
    }
    return Step::kContinue;
  }

  Step scheme() {
    const int ch = c();
    if (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.') {
      buffer_.push_back(ascii_lower(static_cast<char>(ch)));
      return Step::kContinue;
    }
    if (ch == ':') {
      if (override_) {
        if (special() != is_special_scheme(buffer_)) return Step::kStop;
        if ((includes_credentials() || url_.port_) && buffer_ == "file") return Step::kStop;
        if (url_.scheme_ == "file" && url_.host_kind_ == HostKind::kEmpty) return Step::kStop;
      }
      url_.scheme_ = buffer_;
      if (override_) {
        if (url_.port_ && url_.port_ == default_port(url_.scheme_)) url_.port_.reset();
        return Step::kReturn;
      }
      buffer_.clear();
      if (url_.scheme_ == "file") {
        state_ = State::kFile;
      } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
        state_ = State::kSpecialRelativeOrAuthority;
      } else if (special()) {
        state_ = State::kSpecialAuthoritySlashes;
      } else if (!remaining().empty() && remaining().front() == '/') {
        state_ = State::kPathOrAuthority;
        ++pointer_;
      } else {
        url_.opaque_path_ = true;
        url_.opaque_path_text_.clear();
        state_ = State::kOpaquePath;
      }
      return Step::kContinue;
    }
    if (!override_) {
      buffer_.clear();
      state_ = State::kNoScheme;
      pointer_ = -1;
      return Step::kContinue;
    }
    return fail(ParseError::kMissingScheme);
  }

  Step no_scheme() {
    if (base_ == nullptr || (base_->opaque_path_ && c() != '#')) return fail(ParseError::kMissingScheme);
    if (base_->opaque_path_ && c() == '#') {
      url_.scheme_ = base_->scheme_;
      url_.opaque_path_ = true;
      url_.opaque_path_text_ = base_->opaque_path_text_;
      url_.query_ = base_->query_;
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (base_->scheme_ != "file") {
      state_ = State::kRelative;
      --pointer_;
    } else {
      state_ = State::kFile;
      --pointer_;
    }
    return Step::kContinue;
  }

  Step special_relative_or_authority() {
    if (c() == '/' && !remaining().empty() && remaining().front() == '/') {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = State::kRelative;
      --pointer_;
    }
    return Step::kContinue;
  }

  Step path_or_authority() {
    if (c() == '/') {
      state_ = State::kAuthority;
    } else {
      state_ = State::kPath;
      --pointer_;
    }
    return Step::kContinue;
  }

  Step relative() {
    url_.scheme_ = base_->scheme_;
    const int ch = c();
    if (ch == '/' || (special() && ch == '\\')) {
      state_ = State::kRelativeSlash;
      return Step::kContinue;
    }
    copy_authority_from_base();
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (ch == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (ch != kEof) {
      url_.query_.reset();
      shorten_path();
      state_ = State::kPath;
      --pointer_;
    }
    return Step::kContinue;
  }

  Step relative_slash() {
    const int ch = c();
    if (special() && (ch == '/' || ch == '\\')) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
    } else if (ch == '/') {
      state_ = State::kAuthority;
    } else {
      copy_authority_from_base();
      state_ = State::kPath;
      --pointer_;
    }
    return Step::kContinue;
  }

  Step special_authority_slashes() {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    if (c() == '/' && !remaining().empty() && remaining().front() == '/') {
      ++pointer_;
    } else {
      --pointer_;
    }
    return Step::kContinue;
  }

  Step special_authority_ignore_slashes() {
    if (c() != '/' && c() != '\\') {
      state_ = State::kAuthority;
      --pointer_;
    }
    return Step::kContinue;
  }

  Step authority() {
    const int ch = c();
    if (ch == '@') {
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (const char b : buffer_) {
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password_ : url_.username_, std::string_view(&b, 1),
                       EncodeSet::kUserinfo);
      }
      buffer_.clear();
    } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
      if (at_sign_seen_ && buffer_.empty()) return fail(ParseError::kMissingHost);
      pointer_ -= static_cast<int>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::kHost;
    } else {
      buffer_.push_back(static_cast<char>(ch));
    }
    return Step::kContinue;
  }

  Step host() {
    const int ch = c();
    if (override_ && url_.scheme_ == "file") {
      --pointer_;
      state_ = State::kFileHost;
    } else if (ch == ':' && !inside_brackets_) {
      if (buffer_.empty()) return fail(ParseError::kMissingHost);
      if (override_ == State::kHostname) return Step::kStop;
      auto parsed = host_parse(buffer_, !special());
      if (const auto* error = std::get_if<ParseError>(&parsed)) return fail(*error);
      set_host(std::get<0>(std::move(parsed)));
      buffer_.clear();
      state_ = State::kPort;
    } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
      --pointer_;
      if (special() && buffer_.empty()) return fail(ParseError::kMissingHost);
      if (override_ && buffer_.empty() && (includes_credentials() || url_.port_)) return Step::kStop;
      auto parsed = host_parse(buffer_, !special());
      if (const auto* error = std::get_if<ParseError>(&parsed)) return fail(*error);
      set_host(std::get<0>(std::move(parsed)));
      buffer_.clear();
      state_ = State::kPathStart;
      if (override_) return Step::kReturn;
    } else {
      if (ch == '[') inside_brackets_ = true;
      if (ch == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(ch));
    }
    return Step::kContinue;
  }

  Step port() {
    const int ch = c();
    if (is_ascii_digit(ch)) {
      buffer_.push_back(static_cast<char>(ch));
      return Step::kContinue;
    }
    if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\') || override_) {
      if (!buffer_.empty()) {
        uint32_t value = 0;
        for (const char d : buffer_) {
          value = value * 10 + static_cast<uint32_t>(d - '0');
          if (value > 65535) return fail(ParseError::kInvalidPort);
        }
        const auto port = static_cast<uint16_t>(value);
        if (default_port(url_.scheme_) == port) {
          url_.port_.reset();
        } else {
          url_.port_ = port;
        }
        buffer_.clear();
        if (override_) return Step::kReturn;
      }
      if (override_) return Step::kStop;
      state_ = State::kPathStart;
      --pointer_;
      return Step::kContinue;
    }
    return fail(ParseError::kInvalidPort);
  }

  Step file() {
    url_.scheme_ = "file";
    set_empty_host();
    const int ch = c();
    if (ch == '/' || ch == '\\') {
      state_ = State::kFileSlash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
      url_.host_kind_ = base_->host_kind_;
      url_.host_ = base_->host_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (ch == '?') {
        url_.query_ = "";
        state_ = State::kQuery;
      } else if (ch == '#') {
        url_.fragment_ = "";
        state_ = State::kFragment;
      } else if (ch != kEof) {
        url_.query_.reset();
        if (!starts_with_windows_drive_letter(rest_from_pointer())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = State::kPath;
        --pointer_;
      }
    } else {
      state_ = State::kPath;
      --pointer_;
    }
    return Step::kContinue;
  }

  Step file_slash() {
    const int ch = c();
    if (ch == '/' || ch == '\\') {
      state_ = State::kFileHost;
      return Step::kContinue;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
      url_.host_kind_ = base_->host_kind_;
      url_.host_ = base_->host_;
      if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path_.empty() &&
          is_normalized_windows_drive_letter(base_->path_[0])) {
        url_.path_.push_back(base_->path_[0]);
      }
    }
    state_ = State::kPath;
    --pointer_;
    return Step::kContinue;
  }

  Step file_host() {
    const int ch = c();
    if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
      --pointer_;
      if (!override_ && is_windows_drive_letter(buffer_)) {
        // The drive letter stays in the buffer and becomes the path's first segment.
        state_ = State::kPath;
      } else if (buffer_.empty()) {
        set_empty_host();
        if (override_) return Step::kReturn;
        state_ = State::kPathStart;
      } else {
        auto parsed = host_parse(buffer_, false);
        if (const auto* error = std::get_if<ParseError>(&parsed)) return fail(*error);
        auto host = std::get<0>(std::move(parsed));
        if (host.second == "localhost") {
          set_empty_host();
        } else {
          set_host(std::move(host));
        }
        if (override_) return Step::kReturn;
        buffer_.clear();
        state_ = State::kPathStart;
      }
    } else {
      buffer_.push_back(static_cast<char>(ch));
    }
    return Step::kContinue;
  }

  Step path_start() {
    const int ch = c();
    if (special()) {
      state_ = State::kPath;
      if (ch != '/' && ch != '\\') --pointer_;
    } else if (!override_ && ch == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (!override_ && ch == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (ch != kEof) {
      state_ = State::kPath;
      if (ch != '/') --pointer_;
    } else if (override_ && url_.host_kind_ == HostKind::kNone) {
      url_.path_.emplace_back();
    }
    return Step::kContinue;
  }

  Step path() {
    const int ch = c();
    const bool slash = ch == '/' || (special() && ch == '\\');
    if (ch == kEof || slash || (!override_ && (ch == '?' || ch == '#'))) {
      if (is_double_dot(buffer_)) {
        shorten_path();
        if (!slash) url_.path_.emplace_back();
      } else if (is_single_dot(buffer_) && !slash) {
        url_.path_.emplace_back();
      } else if (!is_single_dot(buffer_)) {
        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
        url_.path_.push_back(buffer_);
      }
      buffer_.clear();
      if (ch == '?') {
        url_.query_ = "";
        state_ = State::kQuery;
      }
      if (ch == '#') {
        url_.fragment_ = "";
        state_ = State::kFragment;
      }
    } else {
      const auto b = static_cast<unsigned char>(ch);
      if (in_encode_set(b, EncodeSet::kPath)) {
        percent_encode_byte(buffer_, b);
      } else {
        buffer_.push_back(static_cast<char>(ch));
      }
    }
    return Step::kContinue;
  }

  Step opaque_path() {
    const int ch = c();
    if (ch == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (ch != kEof) {
      const auto b = static_cast<unsigned char>(ch);
      if (in_encode_set(b, EncodeSet::kC0Control)) {
        percent_encode_byte(url_.opaque_path_text_, b);
      } else {
        url_.opaque_path_text_.push_back(static_cast<char>(ch));
      }
    }
    return Step::kContinue;
  }

  Step query() {
    const int ch = c();
    if ((!override_ && ch == '#') || ch == kEof) {
      if (!url_.query_) url_.query_ = "";
      append_encoded(*url_.query_, buffer_, special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
      buffer_.clear();
      if (ch == '#') {
        url_.fragment_ = "";
        state_ = State::kFragment;
      }
    } else {
      buffer_.push_back(static_cast<char>(ch));
    }
    return Step::kContinue;
  }

  Step fragment() {
    const int ch = c();
    if (ch != kEof) {
      if (!url_.fragment_) url_.fragment_ = "";
      const auto b = static_cast<unsigned char>(ch);
      if (in_encode_set(b, EncodeSet::kFragment)) {
        percent_encode_byte(*url_.fragment_, b);
      } else {
        url_.fragment_->push_back(static_cast<char>(ch));
      }
    }
    return Step::kContinue;
  }

  std::string input_;
  const Url* base_;
  Url& url_;
  std::optional<State> override_;
  State state_ = State::kSchemeStart;
  int pointer_ = 0;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  ParseError error_ = ParseError::kMissingScheme;
};

// --- public functions ---

std::string_view error_text(ParseError error) {
  switch (error) {
    case ParseError::kMissingScheme: return "not an absolute url";
    case ParseError::kMissingHost: return "the url has no host";
    case ParseError::kInvalidHost: return "the host is invalid";
    case ParseError::kInvalidIpv4: return "the ipv4 address is invalid";
    case ParseError::kInvalidIpv6: return "the ipv6 address is invalid";
    case ParseError::kInvalidPort: return "the port is invalid";
  }
  return "invalid url";
}

ParseResult::ParseResult(Url url) : value_(std::move(url)) {}
ParseResult::ParseResult(ParseError error) : value_(error) {}

ParseResult parse(std::string_view input, const Url* base) {
  Url url;
  Parser parser(preprocess(input, true), base, url, std::nullopt);
  if (parser.run() == Parser::Outcome::kFailure) return parser.error();
  return url;
}

ParseResult parse(std::string_view input, std::string_view base) {
  const ParseResult parsed_base = parse(base);
  if (!parsed_base) return parsed_base.error();
  return parse(input, &parsed_base.value());
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::variant<std::pair<HostKind, std::string>, ParseError> parse_host(std::string_view text, bool special) {
  return host_parse(utf8_sanitize(text), !special);
}

// --- Url ---

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::href_without_fragment() const {
  std::string out = scheme_ + ":";
  if (host_kind_ != HostKind::kNone) {
    out += "//";
    if (has_credentials()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += "@";
    }
    out += host();
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // Keeps "//" at the start of the path from reading as an authority.
    out += "/.";
  }
  out += pathname();
  if (query_) out += "?" + *query_;
  return out;
}

std::string Url::href() const {
  std::string out = href_without_fragment();
  if (fragment_) out += "#" + *fragment_;
  return out;
}

std::string Url::host() const {
  if (port_) return host_ + ":" + std::to_string(*port_);
  return host_;
}

std::string Url::port_text() const { return port_ ? std::to_string(*port_) : std::string(); }

std::optional<uint16_t> Url::effective_port() const { return port_ ? port_ : default_port(scheme_); }

std::string Url::pathname() const {
  if (opaque_path_) return opaque_path_text_;
  std::string out;
  for (const auto& segment : path_) out += "/" + segment;
  return out;
}

std::string Url::search() const { return (query_ && !query_->empty()) ? "?" + *query_ : std::string(); }

std::string Url::hash() const { return (fragment_ && !fragment_->empty()) ? "#" + *fragment_ : std::string(); }

std::string Url::origin() const {
  if (scheme_ == "blob") {
    const ParseResult inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (is_special() && scheme_ != "file") return scheme_ + "://" + host();
  return "null";
}

bool Url::same_origin(const Url& other) const {
  const std::string mine = origin();
  return mine != "null" && mine == other.origin();
}

bool Url::cannot_have_credentials_or_port() const {
  return host_kind_ == HostKind::kNone || host_kind_ == HostKind::kEmpty || scheme_ == "file";
}

namespace {

// Runs the parser from `state` on the URL itself: like a browser's setters, a value refused part-way keeps what was
// already applied (a host is kept when the port after it is refused).
bool run_setter(Url& url, std::string_view text, State state) {
  Parser parser(preprocess(text, false), nullptr, url, state);
  return parser.run() == Parser::Outcome::kDone;
}

// An opaque path loses its trailing spaces once neither a query nor a fragment follows it, since a serialised URL
// would lose them anyway when parsed again.
void strip_trailing_spaces_from_opaque_path(const Url& url, std::string& path_text, bool opaque) {
  if (!opaque || url.fragment() || url.query()) return;
  while (!path_text.empty() && path_text.back() == ' ') path_text.pop_back();
}

}  // namespace

bool Url::set_href(std::string_view text) {
  ParseResult parsed = parse(text);
  if (!parsed) return false;
  *this = std::move(parsed).value();
  return true;
}

bool Url::set_protocol(std::string_view text) { return run_setter(*this, std::string(text) + ":", State::kSchemeStart); }

bool Url::set_username(std::string_view text) {
  if (cannot_have_credentials_or_port()) return false;
  username_ = encoded(utf8_sanitize(text), EncodeSet::kUserinfo);
  return true;
}

bool Url::set_password(std::string_view text) {
  if (cannot_have_credentials_or_port()) return false;
  password_ = encoded(utf8_sanitize(text), EncodeSet::kUserinfo);
  return true;
}

bool Url::set_host(std::string_view text) {
  if (opaque_path_) return false;
  return run_setter(*this, text, State::kHost);
}

bool Url::set_hostname(std::string_view text) {
  if (opaque_path_) return false;
  return run_setter(*this, text, State::kHostname);
}

bool Url::set_port(std::string_view text) {
  if (cannot_have_credentials_or_port()) return false;
  if (text.empty()) {
    port_.reset();
    return true;
  }
  return run_setter(*this, text, State::kPort);
}

bool Url::set_pathname(std::string_view text) {
  if (opaque_path_) return false;
  path_.clear();
  return run_setter(*this, text, State::kPathStart);
}

bool Url::set_search(std::string_view text) {
  if (text.empty()) {
    query_.reset();
    strip_trailing_spaces_from_opaque_path(*this, opaque_path_text_, opaque_path_);
    return true;
  }
  if (text.front() == '?') text.remove_prefix(1);
  query_ = "";
  return run_setter(*this, text, State::kQuery);
}

bool Url::set_hash(std::string_view text) {
  if (text.empty()) {
    fragment_.reset();
    strip_trailing_spaces_from_opaque_path(*this, opaque_path_text_, opaque_path_);
    return true;
  }
  if (text.front() == '#') text.remove_prefix(1);
  fragment_ = "";
  return run_setter(*this, text, State::kFragment);
}

void Url::set_query(std::optional<std::string> query) {
  query_ = std::move(query);
  if (!query_) strip_trailing_spaces_from_opaque_path(*this, opaque_path_text_, opaque_path_);
}

// --- application/x-www-form-urlencoded ---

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
  return utf8_sanitize(percent_decode(plus_as_space));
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

std::string form_encode(std::string_view text) {
  std::string out;
  for (const char ch : utf8_sanitize(text)) {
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
  pairs_.emplace_back(utf8_sanitize(name), utf8_sanitize(value));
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
  first->second = utf8_sanitize(value);
  pairs_.erase(std::remove_if(first + 1, pairs_.end(), [&](const auto& pair) { return pair.first == name; }),
               pairs_.end());
}

void SearchParams::sort() {
  std::vector<std::pair<std::u16string, size_t>> keys;
  keys.reserve(pairs_.size());
  for (size_t i = 0; i < pairs_.size(); ++i) keys.emplace_back(utf16_units(pairs_[i].first), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  FormPairs sorted;
  sorted.reserve(pairs_.size());
  for (const auto& key : keys) sorted.push_back(std::move(pairs_[key.second]));
  pairs_ = std::move(sorted);
}

SearchParams search_params(const Url& url) { return SearchParams(url.query().value_or(std::string())); }

void set_search_params(Url& url, const SearchParams& params) {
  std::string text = params.to_string();
  url.set_query(text.empty() ? std::nullopt : std::optional<std::string>(std::move(text)));
}

}  // namespace quv::url
