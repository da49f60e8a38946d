#include "framework/assets.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <brotli/decode.h>

namespace quv::fw {

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
  if (it == entries.end() || it->key != key) return nullptr;
  return &*it;
}

namespace {

// Every table is compiled in, so its entries live as long as the process: the decoded bytes are kept by entry.
struct Decoded {
  std::mutex mutex;
  std::unordered_map<const AssetEntry*, AssetBytes> bytes;
  AssetCounts counts;
};

Decoded& decoded() {
  static Decoded* instance = new Decoded();  // never destroyed: answers may still hold bytes at exit
  return *instance;
}

}  // namespace

AssetBytes AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return nullptr;
  Decoded& cache = decoded();
  std::lock_guard lock(cache.mutex);
  AssetBytes& kept = cache.bytes[entry];
  if (!kept) {
    // A damaged stream is not kept: it answers nothing each time it is asked for.
    auto plain = brotli_decompress({entry->data, entry->size});
    if (!plain) return nullptr;
    cache.counts.decompressed_bytes += plain->size();
    kept = std::make_shared<const std::vector<uint8_t>>(std::move(*plain));
  }
  return kept;
}

void count_asset_answer(std::string_view label, std::string_view key) {
  Decoded& cache = decoded();
  std::lock_guard lock(cache.mutex);
  ++cache.counts.answers[std::string(label)][std::string(key)];
}

AssetCounts asset_counts() {
  Decoded& cache = decoded();
  std::lock_guard lock(cache.mutex);
  return cache.counts;
}

std::vector<std::string> AssetTable::inline_script_hashes(std::string_view key) const {
  std::vector<std::string> out;
  for (const InlineScriptHashes& item : inline_hashes) {
    if (item.key == key) out.assign(item.hashes.begin(), item.hashes.end());
  }
  return out;
}

std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const unsigned char> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::vector<uint8_t> out;
  size_t available_in = stream.size();
  const uint8_t* next_in = stream.data();
  uint8_t buffer[65536];
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Trailing bytes after a finished stream count as damage, as does a stream that needs more input.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string content_type_for(std::string_view key, std::span<const uint8_t> bytes) {
  if (ends_with(key, ".html")) return "text/html";
  if (ends_with(key, ".js") || ends_with(key, ".mjs")) return "text/javascript";
  if (ends_with(key, ".css")) return "text/css";
  bool woff2_magic = bytes.size() >= 4 && bytes[0] == 'w' && bytes[1] == 'O' && bytes[2] == 'F' && bytes[3] == '2';
  if (ends_with(key, ".woff2") || woff2_magic) return "application/font-woff";
  return "application/octet-stream";
}

std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view path) {
  // A query or fragment never names another asset: "/assets/x.js?v=1" is the script.
  std::string base(path.substr(0, path.find_first_of("?#")));
  if (base.empty() || base.front() != '/') base.insert(base.begin(), '/');
  // "/settings/" and "/settings" both try "/settings/index.html".
  std::string trimmed = base.size() > 1 && base.back() == '/' ? base.substr(0, base.size() - 1) : base;
  const std::string candidates[] = {base, trimmed + ".html", trimmed + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    if (table.find(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace quv::fw
