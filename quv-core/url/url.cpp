// The URL parser is the standard's state machine, run over bytes: the input is made valid UTF-8 first, and every byte
// from 0x80 up falls in every percent-encode set, so encoding byte by byte equals encoding code point by code point.
#include "quv-core/url/url.hpp"

#include <algorithm>

#include "quv-core/text/text.hpp"
#include "quv-core/url/detail.hpp"

namespace quv::url {

using namespace detail;

namespace {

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
  return to_valid_utf8(out);
}

}  // namespace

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

  void set_host(Host host) {
    url_.host_kind_ = host.kind;
    url_.host_ = std::move(host.serialized);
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
      if (!parsed) return fail(parsed.error());
      set_host(std::move(parsed).value());
      buffer_.clear();
      state_ = State::kPort;
    } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
      --pointer_;
      if (special() && buffer_.empty()) return fail(ParseError::kMissingHost);
      if (override_ && buffer_.empty() && (includes_credentials() || url_.port_)) return Step::kStop;
      auto parsed = host_parse(buffer_, !special());
      if (!parsed) return fail(parsed.error());
      set_host(std::move(parsed).value());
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
        if (!parsed) return fail(parsed.error());
        Host host = std::move(parsed).value();
        if (host.serialized == "localhost") {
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

ParseResult parse(std::string_view input, const Url* base) {
  Url url;
  Parser parser(preprocess(input, true), base, url, std::nullopt);
  if (parser.run() == Parser::Outcome::kFailure) return unexpected(parser.error());
  return url;
}

ParseResult parse(std::string_view input, std::string_view base) {
  const ParseResult parsed_base = parse(base);
  if (!parsed_base) return unexpected(parsed_base.error());
  return parse(input, &parsed_base.value());
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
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

bool Url::set_protocol(std::string_view text) {
  return run_setter(*this, std::string(text) + ":", State::kSchemeStart);
}

bool Url::set_username(std::string_view text) {
  if (cannot_have_credentials_or_port()) return false;
  username_ = encoded(to_valid_utf8(text), EncodeSet::kUserinfo);
  return true;
}

bool Url::set_password(std::string_view text) {
  if (cannot_have_credentials_or_port()) return false;
  password_ = encoded(to_valid_utf8(text), EncodeSet::kUserinfo);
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

void Url::set_query(std::optional<std::string_view> query) {
  if (!query) {
    query_.reset();
    strip_trailing_spaces_from_opaque_path(*this, opaque_path_text_, opaque_path_);
    return;
  }
  query_ = encoded(to_valid_utf8(*query), is_special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
}
}  // namespace quv::url
