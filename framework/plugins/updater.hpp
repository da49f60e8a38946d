// "updater": the program's signed updates. It asks the update feed on the service's host whether a version newer
// than the running one exists, downloads it and checks its minisign signature against the build's public key before
// anything else touches the bytes. Installing on Linux keeps the verified package beside the program's data and
// reports where; the package is never run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/minisign.hpp"
#include "framework/plugin.hpp"

namespace quv::fw {

// An HTTP answer as the updater needs it.
struct FetchedAnswer {
  int status = 0;
  std::string body;
};

// One GET of `url`, waiting for the whole answer; a body over `max_bytes` fails. The failure's text otherwise.
using UpdateFetcher = std::function<Result<FetchedAnswer>(const std::string& url, uint64_t max_bytes)>;

// What the feed offers.
struct Update {
  std::string version;
  std::string current_version;
  std::string url;        // of the package
  std::string signature;  // the minisign signature file's text
  std::string notes;
  std::string date;
};

inline constexpr uint64_t kMaxManifestBytes = 64 * 1024;
inline constexpr uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;

class UpdaterPlugin : public Plugin {
 public:
  // `target` and `arch` fill the feed address's "{{target}}" and "{{arch}}".
  UpdaterPlugin(UpdateFetcher fetch, std::string target = "linux", std::string arch = default_arch());

  std::string name() const override { return "updater"; }
  // Reads "endpoints" (one address template) and "pubkey" (the minisign public key file in base64).
  Result<> initialize(const AppHandle& app, const Json& config) override;

  // Why this build accepts no update (no usable public key or feed address); none when updates can be checked.
  std::optional<std::string> disabled_reason() const { return disabled_; }
  // Asks the feed: an update newer than the running version, none when there is none (a feed that offers the
  // running or an older version offers none), or the failure.
  Result<std::optional<Update>> check() const;
  // Downloads the package and answers its bytes only when its signature verifies.
  Result<std::vector<uint8_t>> download(const Update& update) const;
  // Keeps the verified package in the updates directory (written whole, then renamed into place); its path.
  Result<std::filesystem::path> install(const Update& update, std::span<const uint8_t> bytes) const;

  const std::filesystem::path& updates_dir() const { return updates_dir_; }
  static std::string default_arch();

 private:
  UpdateFetcher fetch_;
  std::string target_;
  std::string arch_;
  std::string current_version_;
  std::string endpoint_;
  std::optional<minisign::PublicKey> key_;
  std::optional<std::string> disabled_;
  std::filesystem::path updates_dir_;
};

// Whether `candidate` is a later version than `current` by semantic-version precedence; false when either does
// not read as one.
bool is_newer_version(std::string_view candidate, std::string_view current);

// Fills "{{target}}", "{{arch}}" and "{{current_version}}".
std::string update_endpoint_url(std::string_view endpoint, std::string_view target, std::string_view arch,
                                std::string_view version);

// Whether the updater may fetch from `url`: https, or http on the loopback host (a development service).
bool is_update_url_allowed(std::string_view url);

}  // namespace quv::fw
