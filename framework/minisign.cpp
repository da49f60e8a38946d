#include "framework/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "quv-core/encoding/base64.hpp"

namespace quv::fw::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The file's lines without their line ends ("\n" or "\r\n"); a last line without an end counts too.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <size_t N>
void copy_into(std::array<uint8_t, N>& out, std::string_view bytes) {
  std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()), N, out.begin());
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64_key_file) {
  auto file = base64_decode(base64_key_file);
  if (!file) return fail("the update public key is not base64 text");
  auto lines = split_lines(*file);
  if (lines.size() != 2 || lines[0].substr(0, kUntrusted.size()) != kUntrusted) {
    return fail("the update public key is not a minisign public key file");
  }
  auto key = base64_decode(lines[1]);
  if (!key || key->size() != 42 || key->substr(0, 2) != "Ed") {
    return fail("the update public key is not an Ed25519 minisign key");
  }
  PublicKey out;
  copy_into(out.key_id, std::string_view(*key).substr(2, 8));
  copy_into(out.key, std::string_view(*key).substr(10, 32));
  return out;
}

Result<Signature> parse_signature(std::string_view file_text) {
  auto lines = split_lines(file_text);
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted) {
    return fail("the update's signature is not a minisign signature file");
  }
  auto signature = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  if (!signature || signature->size() != 74 || !global || global->size() != 64) {
    return fail("the update's signature is malformed");
  }
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") return fail("the update's signature uses an unknown algorithm");
  Signature out;
  out.prehashed = algorithm == "ED";
  copy_into(out.key_id, std::string_view(*signature).substr(2, 8));
  copy_into(out.signature, std::string_view(*signature).substr(10, 64));
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(out.global_signature, *global);
  return out;
}

Result<> verify(const PublicKey& key, const Signature& signature, std::span<const uint8_t> data) {
  if (!sodium_ready()) return fail("the signature check cannot start");
  if (signature.key_id != key.key_id) return fail("the update was signed with another key");
  std::vector<uint8_t> signed_bytes;
  if (signature.prehashed) {
    signed_bytes.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(signed_bytes.data(), signed_bytes.size(), data.data(), data.size(), nullptr, 0);
  } else {
    signed_bytes.assign(data.begin(), data.end());
  }
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(), signed_bytes.size(),
                                  key.key.data()) != 0) {
    return fail("the update's signature does not match its bytes");
  }
  std::vector<uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0) {
    return fail("the update's trusted comment does not match its signature");
  }
  return {};
}

}  // namespace quv::fw::minisign
