// Minisign signatures (Ed25519 over the file, or over its BLAKE2b-512 hash), checked with libsodium: the public key
// file and the signature file in their text forms, and the check of a download against a key.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/types.hpp"

namespace quv::fw::minisign {

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the file's BLAKE2b-512 hash was signed; "Ed": the file itself
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};  // over `signature` followed by the trusted comment
};

// A public key as a build carries it: the two-line public key file written as one line of standard base64
// (152 characters for a key file with the usual comment).
Result<PublicKey> parse_public_key(std::string_view base64_key_file);

// A signature file's text: an untrusted comment line, the signature line, a trusted comment line and the global
// signature line.
Result<Signature> parse_signature(std::string_view file_text);

// Whether `data` carries a good signature of `key`, the trusted comment included.
Result<> verify(const PublicKey& key, const Signature& signature, std::span<const uint8_t> data);

}  // namespace quv::fw::minisign
