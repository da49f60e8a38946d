// The embedded interface: a table of Brotli streams compiled into the program, and how requests are answered.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quv::fw {

struct AssetEntry {
  std::string_view key;  // the absolute path the page requests: "/index.html", "/assets/..."
  const unsigned char* data;
  std::size_t size;
};

// Hashes of the inline scripts of one HTML asset.
struct InlineScriptHashes {
  std::string_view key;
  std::span<const std::string_view> hashes;
};

// One asset's plain bytes, shared by every answer that serves them.
using AssetBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct AssetTable {
  std::span<const AssetEntry> entries;             // sorted by key
  std::span<const std::string_view> script_hashes;  // "'sha256-...'" of every script asset, sorted
  std::span<const InlineScriptHashes> inline_hashes;

  const AssetEntry* find(std::string_view key) const;
  // The asset's plain bytes, decompressed on its first request and kept for the run: every window asks for the
  // same scripts. Nothing when absent or when the stream is damaged.
  AssetBytes get(std::string_view key) const;
  std::vector<std::string> inline_script_hashes(std::string_view key) const;
};

// Decompresses one whole Brotli stream; nothing when it is damaged or truncated.
std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const unsigned char> stream);

std::string content_type_for(std::string_view key, std::span<const uint8_t> bytes);

// What the asset tables of this process have served since it started: the answers per window label and asset key,
// and the bytes decompressed for every lookup. Read by the benchmarks.
struct AssetCounts {
  std::map<std::string, std::map<std::string, int>> answers;  // label → asset key → answers
  uint64_t decompressed_bytes = 0;
};
AssetCounts asset_counts();
void count_asset_answer(std::string_view label, std::string_view key);

struct AssetResponse {
  std::string key;  // the asset that answered
  std::string content_type;
  AssetBytes body;  // never null
  std::string content_security_policy;  // empty except for HTML
};

// Answers a request path without its query and fragment: the path itself, path + ".html", path + "/index.html",
// then "/index.html".
// `policy_for_html` is given the answering key and returns the policy header for it.
template <class PolicyFor>
std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view path, PolicyFor&& policy_for_html);

std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view path);

}  // namespace quv::fw

namespace quv::fw {

template <class PolicyFor>
std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view path, PolicyFor&& policy_for_html) {
  auto key = resolve_asset_key(table, path);
  if (!key) return std::nullopt;
  AssetBytes body = table.get(*key);
  if (!body) return std::nullopt;
  AssetResponse response;
  response.content_type = content_type_for(*key, *body);
  if (response.content_type == "text/html") response.content_security_policy = policy_for_html(*key);
  response.key = std::move(*key);
  response.body = std::move(body);
  return response;
}

}  // namespace quv::fw
