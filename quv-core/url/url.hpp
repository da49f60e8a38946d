// URLs as browsers read them (the WHATWG URL Standard): parsing with an optional base, the host forms (domain after
// UTS #46 to ASCII, IPv4, IPv6, opaque), serialisation, the component setters, and
// application/x-www-form-urlencoded reading and writing with URLSearchParams' behaviour.
//
// Texts are UTF-8. Invalid UTF-8 in an input is read as U+FFFD, as a browser would after decoding the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quv-core/expected/expected.hpp"

namespace quv::url {

// Why a text is not a URL. The standard has a single failure; these name its causes for logs and tests.
enum class ParseError {
  kMissingScheme,  // relative text without a usable base (or a base with an opaque path)
  kMissingHost,    // a special scheme, or credentials or a port, with no host
  kInvalidHost,    // forbidden code point, or the domain failed UTS #46 to ASCII
  kInvalidIpv4,    // a host ending in a number that is no valid IPv4 address
  kInvalidIpv6,    // the text in brackets is no valid IPv6 address
  kInvalidPort,    // not digits, or above 65535
};

// A short lower-case phrase naming the error, for log lines.
std::string_view error_text(ParseError error);

enum class HostKind {
  kNone,    // no host at all ("mailto:x", "quv:/p")
  kEmpty,   // the empty host ("file:///p", "quv:///p")
  kDomain,  // an ASCII domain, lower case (special schemes only)
  kIpv4,
  kIpv6,    // serialised in brackets, compressed
  kOpaque,  // the host of a non-special scheme, as written apart from percent-encoding
};

// A parsed URL. Default-constructed it is empty (no scheme) and serves only as a placeholder to assign to.
class Url {
 public:
  // The whole URL as text (the standard's serialisation); `href` of a browser's URL object.
  std::string href() const;
  // Without the fragment, for comparing resources.
  std::string href_without_fragment() const;

  // Lower-case scheme without ":" ("https", "quv").
  const std::string& scheme() const { return scheme_; }
  // Scheme with ":" ("https:").
  std::string protocol() const { return scheme_ + ":"; }
  // http, https, ws, wss, ftp, file.
  bool is_special() const;

  // Percent-encoded as in the URL; empty when absent.
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  bool has_credentials() const { return !username_.empty() || !password_.empty(); }

  HostKind host_kind() const { return host_kind_; }
  bool has_host() const { return host_kind_ != HostKind::kNone; }
  // The host as serialised ("example.com", "127.0.0.1", "[::1]", opaque text); empty for no or empty host.
  const std::string& hostname() const { return host_; }
  // hostname plus ":port" when the URL names a port other than the scheme's default.
  std::string host() const;

  // Nothing when the URL names no port or the scheme's default port (which parsing drops).
  std::optional<uint16_t> port() const { return port_; }
  // The port as text, empty when there is none.
  std::string port_text() const;
  // The port a connection uses: the named one, else the scheme's default; nothing for schemes without one.
  std::optional<uint16_t> effective_port() const;

  // "/a/b", or the opaque path ("blank" of "about:blank").
  std::string pathname() const;
  bool has_opaque_path() const { return opaque_path_; }
  // The segments of a hierarchical path ("/a/b/" gives "a", "b", ""); empty for an opaque path.
  const std::vector<std::string>& path_segments() const { return path_; }

  // The query without "?": nothing when the URL has no "?", empty text for a lone "?".
  const std::optional<std::string>& query() const { return query_; }
  // "?" + query, or empty when the query is absent or empty (a browser's `search`).
  std::string search() const;

  // The fragment without "#": nothing when the URL has no "#", empty text for a lone "#".
  const std::optional<std::string>& fragment() const { return fragment_; }
  // "#" + fragment, or empty when the fragment is absent or empty (a browser's `hash`).
  std::string hash() const;

  // "scheme://host[:port]" for http, https, ws, wss and ftp; the inner URL's origin for blob: URLs of those; "null"
  // for any other (opaque origin).
  std::string origin() const;
  // Same scheme, host and port (a missing port counting as the default); false when either origin is opaque.
  bool same_origin(const Url& other) const;

  // The setters of a browser's URL object, with the standard's rules: a value they refuse is ignored and the URL
  // stays valid (a host setter keeps the host when the port after it is refused). Each answers false when the value
  // was refused in whole or in part.
  bool set_href(std::string_view text);
  bool set_protocol(std::string_view text);
  bool set_username(std::string_view text);
  bool set_password(std::string_view text);
  bool set_host(std::string_view text);
  bool set_hostname(std::string_view text);
  bool set_port(std::string_view text);
  bool set_pathname(std::string_view text);
  bool set_search(std::string_view text);
  bool set_hash(std::string_view text);
  // Sets the query without "?" (nothing removes it), percent-encoding only what a query cannot hold, so text already
  // encoded (form pairs) stays as it is and a "#" cannot start a fragment.
  void set_query(std::optional<std::string_view> query);

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  friend class Parser;
  bool cannot_have_credentials_or_port() const;

  std::string scheme_;
  std::string username_;
  std::string password_;
  HostKind host_kind_ = HostKind::kNone;
  std::string host_;
  std::optional<uint16_t> port_;
  bool opaque_path_ = false;
  std::string opaque_path_text_;
  std::vector<std::string> path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// A URL, or the reason there is none.
using ParseResult = Expected<Url, ParseError>;

// Parses `input` as the standard's URL parser does, resolving it against `base` when one is given.
ParseResult parse(std::string_view input, const Url* base = nullptr);
// Parses `input` against the base URL text; a base that does not parse fails as a relative input would.
ParseResult parse(std::string_view input, std::string_view base);

// The port a special scheme uses when none is named; nothing for others.
std::optional<uint16_t> default_port(std::string_view scheme);

struct Host {
  HostKind kind = HostKind::kNone;
  std::string serialized;  // as `hostname` gives it
};

// The host parser on its own: the host of `text` for a special scheme (`special` true) or an opaque host. Domains
// come back lower-cased in their ASCII form.
Expected<Host, ParseError> parse_host(std::string_view text, bool special = true);

// --- application/x-www-form-urlencoded ---

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Splits at "&", skips empty pieces, splits each at its first "=", reads "+" as a space and percent-decodes; bytes
// that are not UTF-8 after decoding become U+FFFD.
FormPairs parse_form(std::string_view text);
// name=value pairs joined by "&"; see form_encode.
std::string serialize_form(const FormPairs& pairs);
// One name or value in form encoding: ASCII letters, digits and "*-._" stay, a space becomes "+", every other byte
// becomes "%XX" with upper-case hex digits.
std::string form_encode(std::string_view text);

// One path segment for a URL built from parts: ASCII letters, digits and "-._~" stay, every other byte becomes "%XX"
// with upper-case hex digits, so the text cannot end the segment or start a query or fragment. A segment of only
// dots still means "." or ".." to a URL parser: callers check what they put there.
std::string path_segment_encode(std::string_view text);

// Percent-decoding of any text: "%XX" with two hex digits becomes that byte; anything else stays.
std::string percent_decode(std::string_view text);

// URLSearchParams: an ordered list of name-value pairs.
class SearchParams {
 public:
  SearchParams() = default;
  // Reads a query, with one leading "?" ignored.
  explicit SearchParams(std::string_view query);
  explicit SearchParams(FormPairs pairs) : pairs_(std::move(pairs)) {}

  const FormPairs& pairs() const { return pairs_; }
  size_t size() const { return pairs_.size(); }

  void append(std::string_view name, std::string_view value);
  // Removes every pair with the name (and the value, when given).
  void remove(std::string_view name, std::optional<std::string_view> value = std::nullopt);
  std::optional<std::string> get(std::string_view name) const;
  std::vector<std::string> get_all(std::string_view name) const;
  bool has(std::string_view name, std::optional<std::string_view> value = std::nullopt) const;
  // Replaces the first pair with the name and removes the others, or appends when there is none.
  void set(std::string_view name, std::string_view value);
  // Stable sort by name in UTF-16 code unit order.
  void sort();

  std::string to_string() const { return serialize_form(pairs_); }

 private:
  FormPairs pairs_;
};

// The URL's query read as form pairs (none when it has no query).
SearchParams search_params(const Url& url);
// Writes the pairs as the URL's query; an empty list removes the query, as URLSearchParams does.
void set_search_params(Url& url, const SearchParams& params);

}  // namespace quv::url
