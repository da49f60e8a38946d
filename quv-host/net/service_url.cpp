#include "quv-host/net/service_url.hpp"

#include "quv-core/text/text.hpp"
#include "quv-core/version.hpp"
#include "quv-host/net/service_client.hpp"

namespace quv::host {

namespace {

// "." and "..", also percent-encoded, as the URL parser reads them.
bool is_dot_segment(std::string_view segment) {
  return segment == "." || segment == ".." || ascii_iequals(segment, "%2e") || ascii_iequals(segment, ".%2e") ||
         ascii_iequals(segment, "%2e.") || ascii_iequals(segment, "%2e%2e");
}

bool has_dot_segment(std::string_view path) {
  while (!path.empty()) {
    const size_t slash = path.find('/');
    if (is_dot_segment(path.substr(0, slash))) return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

}  // namespace

bool is_loopback_host(const url::Url& url) {
  const std::string& host = url.hostname();
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

std::optional<url::Url> parse_base_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::nullopt;
  const url::Url& base = *parsed;
  if (!base.has_host() || base.hostname().empty()) return std::nullopt;
  const bool scheme_ok = base.scheme() == "https" || (base.scheme() == "http" && is_loopback_host(base));
  if (!scheme_ok || base.has_credentials() || base.pathname() != "/" || base.query() || base.fragment()) {
    return std::nullopt;
  }
  return std::move(parsed).value();
}

const url::Url& built_in_base_url() {
  static const url::Url base = [] {
    auto parsed = parse_base_url(service_url());
    if (!parsed) stop_for_build_defect("DEFAULT_BASE_URL is a valid base URL");
    return std::move(*parsed);
  }();
  return base;
}

std::optional<url::Url> join_request_path(const url::Url& base, std::string_view path) {
  if (path.empty() || path[0] != '/' || (path.size() > 1 && path[1] == '/')) return std::nullopt;
  for (const char c : path) {
    // The parser drops tabs and line breaks and reads "\\" as "/": either could turn "/x" into "//host".
    if (c == '\\' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  if (has_dot_segment(path.substr(0, path.find('?')).substr(1))) return std::nullopt;
  auto joined = url::parse(path, &base);
  if (!joined || !joined->same_origin(base) || joined->has_credentials()) return std::nullopt;
  return std::move(joined).value();
}

}  // namespace quv::host
