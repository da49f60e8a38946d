#include "framework/plugins/updater.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>

#include "quv-core/encoding/base64.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/url/url.hpp"

namespace quv::fw {

namespace {

struct Version {
  std::vector<uint64_t> core;            // major, minor, patch
  std::vector<std::string> prerelease;   // empty: a release
};

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool is_identifier_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated identifiers of letters, digits and hyphens, none empty.
bool are_identifiers(std::string_view text) {
  for (std::string_view part : split(text, '.')) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_character)) return false;
  }
  return true;
}

std::optional<Version> read_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  // Build metadata takes no part in precedence, but it is still a version's text: it is checked like the rest, so
  // that nothing but identifiers can follow the "+" into a file name or a log line.
  if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
    if (!are_identifiers(text.substr(plus + 1))) return std::nullopt;
    text = text.substr(0, plus);
  }
  Version version;
  size_t dash = text.find('-');
  auto core = split(text.substr(0, dash), '.');
  if (core.size() != 3) return std::nullopt;
  for (std::string_view part : core) {
    uint64_t number = 0;
    if (!all_digits(part) || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    version.core.push_back(number);
  }
  if (dash != std::string_view::npos) {
    if (!are_identifiers(text.substr(dash + 1))) return std::nullopt;
    for (std::string_view part : split(text.substr(dash + 1), '.')) version.prerelease.emplace_back(part);
  }
  return version;
}

// Negative, zero or positive as a precedes, equals or follows b.
int compare_identifiers(const std::string& a, const std::string& b) {
  const bool numeric_a = all_digits(a), numeric_b = all_digits(b);
  if (numeric_a && numeric_b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  if (numeric_a != numeric_b) return numeric_a ? -1 : 1;  // numeric identifiers come first
  return a.compare(b);
}

int compare_versions(const Version& a, const Version& b) {
  for (size_t i = 0; i < 3; ++i) {
    if (a.core[i] != b.core[i]) return a.core[i] < b.core[i] ? -1 : 1;
  }
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  }
  for (size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
    if (int order = compare_identifiers(a.prerelease[i], b.prerelease[i])) return order;
  }
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

void replace_all(std::string& text, std::string_view name, std::string_view value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

// The last segment of the package's address, as it stands in the address.
std::string package_url_name(const Update& update) {
  auto parsed = url::parse(update.url);
  return parsed && !parsed->path_segments().empty() ? parsed->path_segments().back() : "";
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name.size() <= 100 && name[0] != '.' && std::all_of(name.begin(), name.end(), [](char c) {
           return is_identifier_character(c) || c == '.' || c == '_' || c == '+';
         });
}

// The package's file name: the last segment of its address when it is a plain name, else one made of the version,
// which read_version has checked to hold identifiers only.
std::optional<std::string> package_file_name(const Update& update) {
  std::string name = package_url_name(update);
  if (is_plain_file_name(name)) return name;
  if (!read_version(update.version)) return std::nullopt;
  name = "quv-desktop-" + update.version + ".package";
  if (!is_plain_file_name(name)) return std::nullopt;
  return name;
}

// The trusted comment's "key:value" fields, separated by tabs (minisign's own comment is "timestamp:N\tfile:NAME").
std::optional<std::string_view> comment_field(std::string_view comment, std::string_view key) {
  for (std::string_view field : split(comment, '\t')) {
    if (field.size() > key.size() && field.starts_with(key) && field[key.size()] == ':') {
      return field.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

// The signature is bound to what the feed offers: its trusted comment, which the signature check covers, names the
// package's file and its version. Without this a validly signed older package could be offered as a newer one.
Result<> check_signed_release(const minisign::Signature& signature, const Update& update) {
  const auto file = comment_field(signature.trusted_comment, "file");
  const auto version = comment_field(signature.trusted_comment, "version");
  if (!file || !version) return fail("the update's signature does not name its file and version");
  if (*version != update.version) {
    return fail("the update's signature is for version " + std::string(*version) + ", not " + update.version);
  }
  if (*file != package_url_name(update)) return fail("the update's signature is for another file");
  return {};
}

Result<> write_file_whole(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::filesystem::path temporary = path.string() + ".part";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("the update package cannot be written: " + std::string(std::strerror(errno)));
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      std::string reason = std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return fail("the update package cannot be written: " + reason);
    }
    written += static_cast<size_t>(step);
  }
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return fail("the update package cannot be written: " + reason);
  }
  return {};
}

}  // namespace

bool is_newer_version(std::string_view candidate, std::string_view current) {
  auto a = read_version(candidate), b = read_version(current);
  return a && b && compare_versions(*a, *b) > 0;
}

std::string update_endpoint_url(std::string_view endpoint, std::string_view target, std::string_view arch,
                                std::string_view version) {
  std::string out(endpoint);
  replace_all(out, "{{target}}", target);
  replace_all(out, "{{arch}}", arch);
  replace_all(out, "{{current_version}}", version);
  return out;
}

bool is_update_url_allowed(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed || parsed->has_credentials()) return false;
  if (parsed->scheme() == "https") return true;
  const std::string& host = parsed->hostname();
  return parsed->scheme() == "http" && (host == "localhost" || host == "127.0.0.1" || host == "[::1]");
}

std::string UpdaterPlugin::default_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

UpdaterPlugin::UpdaterPlugin(UpdateFetcher fetch, std::string target, std::string arch)
    : fetch_(std::move(fetch)), target_(std::move(target)), arch_(std::move(arch)) {}

Result<> UpdaterPlugin::initialize(const AppHandle& app, const Json& config) {
  current_version_ = app.config().version;
  updates_dir_ = app.app_data_dir() / "updates";
  // A build without a key or a feed still starts; it only accepts no update, and says why.
  auto endpoints = config.is_object() ? config.find("endpoints") : config.end();
  if (endpoints != config.end() && endpoints->is_array() && !endpoints->empty() && endpoints->front().is_string()) {
    endpoint_ = endpoints->front().get<std::string>();
  }
  auto pubkey = config.is_object() ? config.find("pubkey") : config.end();
  std::string key_text = pubkey != config.end() && pubkey->is_string() ? pubkey->get<std::string>() : "";
  if (key_text.empty()) {
    disabled_ = "this build carries no update public key";
  } else if (auto key = minisign::parse_public_key(key_text); !key) {
    disabled_ = key.error().message;
  } else if (endpoint_.empty()) {
    disabled_ = "this build names no update feed";
  } else {
    key_ = *key;
  }
  return {};
}

Result<std::optional<Update>> UpdaterPlugin::check() const {
  if (disabled_) return fail(*disabled_);
  const std::string address = update_endpoint_url(endpoint_, target_, arch_, current_version_);
  if (!is_update_url_allowed(address)) return fail("the update feed's address is not https");
  auto answer = fetch_(address, kMaxManifestBytes);
  if (!answer) return quv::unexpected(answer.error());
  if (answer->status == 204) return std::optional<Update>();
  if (answer->status != 200) return fail("the update feed answered with status " + std::to_string(answer->status));

  auto manifest = json::parse(answer->body);
  if (!manifest || !manifest->is_object()) return fail("the update feed's answer is not a JSON object");
  auto version = json::get_string(*manifest, "version");
  auto package = json::get_string(*manifest, "url");
  auto signature = json::get_string(*manifest, "signature");
  if (!version || !package || !signature) return fail("the update feed's answer lacks its version, url or signature");
  if (!read_version(*version)) return fail("the update feed offers an unreadable version");
  // Only a later version is taken: an older one, even one with a good signature, is no update.
  if (!is_newer_version(*version, current_version_)) return std::optional<Update>();
  if (!is_update_url_allowed(*package)) return fail("the update's package address is not https");
  auto signature_file = base64_decode(*signature);
  if (!signature_file) return fail("the update's signature is not base64 text");
  Update update{*version, current_version_, *package, *signature_file, "", ""};
  if (auto notes = json::get_optional_string(*manifest, "notes"); notes && *notes) update.notes = **notes;
  if (auto date = json::get_optional_string(*manifest, "pub_date"); date && *date) update.date = **date;
  return std::optional<Update>(std::move(update));
}

Result<std::vector<uint8_t>> UpdaterPlugin::download(const Update& update) const {
  if (!key_) return fail(disabled_.value_or("this build carries no update public key"));
  if (!is_newer_version(update.version, current_version_)) return fail("the update is not newer than this version");
  if (!is_update_url_allowed(update.url)) return fail("the update's package address is not https");
  auto signature = minisign::parse_signature(update.signature);
  if (!signature) return quv::unexpected(signature.error());
  // Checked before the download, and authenticated with the bytes by verify().
  if (auto bound = check_signed_release(*signature, update); !bound) return quv::unexpected(bound.error());
  auto answer = fetch_(update.url, kMaxPackageBytes);
  if (!answer) return quv::unexpected(answer.error());
  if (answer->status != 200) return fail("the update download answered with status " + std::to_string(answer->status));
  std::vector<uint8_t> bytes(answer->body.begin(), answer->body.end());
  if (auto verified = minisign::verify(*key_, *signature, bytes); !verified) return quv::unexpected(verified.error());
  return bytes;
}

Result<std::filesystem::path> UpdaterPlugin::install(const Update& update, std::span<const uint8_t> bytes) const {
  if (!key_) return fail(disabled_.value_or("this build carries no update public key"));
  // The bytes come from download(), which verified them; they are checked again so that no other caller can hand
  // unverified bytes to the package directory.
  if (!is_newer_version(update.version, current_version_)) return fail("the update is not newer than this version");
  auto signature = minisign::parse_signature(update.signature);
  if (!signature) return quv::unexpected(signature.error());
  if (auto bound = check_signed_release(*signature, update); !bound) return quv::unexpected(bound.error());
  if (auto verified = minisign::verify(*key_, *signature, bytes); !verified) return quv::unexpected(verified.error());
  const auto name = package_file_name(update);
  if (!name) return fail("the update's version cannot name a file");
  std::error_code error;
  std::filesystem::create_directories(updates_dir_, error);
  if (error) return fail("the updates directory cannot be made: " + error.message());
  const std::filesystem::path path = updates_dir_ / *name;
  if (auto written = write_file_whole(path, bytes); !written) return quv::unexpected(written.error());
  return path;
}

}  // namespace quv::fw
